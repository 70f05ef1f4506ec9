#pragma once
// The pet's end of the hook relay: a loopback listener whose port and token are published in the
// hook-port file, and the thread that turns accepted messages into `agent` and `debug` events.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/hook_connections.hpp"
#include "lib/pet_events.hpp"
#include "platform/loopback_socket.hpp"

namespace tovri {

// A fresh token: 16 lowercase hexadecimal digits of a random 64-bit number.
std::string make_hook_token();

// Binds the listener, writes the hook-port file at `port_file` (removed again when the pet ends,
// while it is still ours) and starts the server thread. Every failure ends it silently; returns
// whether the server thread runs.
bool start_hook_listener(const EventSink& app, const std::filesystem::path& port_file);
// The same with the data folder's hook-port file.
bool start_hook_listener(const EventSink& app);

enum class HookRead { waiting, complete, failed };

// Reads what has come on a non-blocking connection into `line`: complete at the first line feed,
// the end of the stream or the 65,536-byte cap; failed on a receive error.
HookRead read_hook_line(Socket& connection, std::string& line);

// Checks one received line and raises its event; returns whether something was raised.
bool handle_hook_line(std::string_view line, std::string_view token, const EventSink& app);

// The server thread's body, forever: every open connection is waited on at once, each has one
// deadline for its whole message, and at most MAX_OPEN_HOOK_CONNECTIONS are open.
[[noreturn]] void serve_hook_connections(Socket listener, std::string token, EventSink app);

}  // namespace tovri
