#pragma once
// The pet's end of the hook relay: a loopback listener whose port and token are published in the
// hook-port file, and the thread that turns accepted messages into `agent` and `debug` events.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/agent_batch.hpp"
#include "host/hook_connections.hpp"
#include "host/pet_events.hpp"
#include "platform/loopback_socket.hpp"

namespace tovri {

// A fresh token: 16 lowercase hexadecimal digits of a random 64-bit number.
std::string make_hook_token();

// Binds the listener, writes the hook-port file at `port_file` (removed again when the pet ends,
// while it is still ours) and starts the server thread. Every failure ends it silently; returns
// whether the server thread runs. `agents_every`: how often held `agent` events are raised
// (AgentBatch; zero raises each as it comes).
bool start_hook_listener(const EventSink& app, const std::filesystem::path& port_file,
                         std::chrono::milliseconds agents_every = AGENT_BATCH_INTERVAL);
// The same with the data folder's hook-port file.
bool start_hook_listener(const EventSink& app);

enum class HookRead { waiting, complete, failed };

// Reads what has come on a non-blocking connection into `line`: complete at the first line feed,
// the end of the stream or the 65,536-byte cap; failed on a receive error.
HookRead read_hook_line(Socket& connection, std::string& line);

// Checks one received line and raises its event (an `agent` one through `batch` when given, to
// be raised once it is due); returns whether the line was accepted.
bool handle_hook_line(std::string_view line, std::string_view token, const EventSink& app,
                      AgentBatch* batch = nullptr);

// Raises what the batch holds when it is due.
void raise_due_agents(AgentBatch& batch, HookClock::time_point now, const EventSink& app);

// The server thread's body, forever: every open connection is waited on at once, each has one
// deadline for its whole message, and at most MAX_OPEN_HOOK_CONNECTIONS are open.
[[noreturn]] void serve_hook_connections(Socket listener, std::string token, EventSink app,
                                         std::chrono::milliseconds agents_every);

}  // namespace tovri
