#pragma once
// The single-instance guard: a per-user Unix socket. The first start listens on it; a later start
// hands its arguments and working folder over and ends.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/single_instance_message.hpp"

namespace tovri {

struct SingleInstance;  // the listening socket of the running instance

struct SingleInstanceClaim {
  bool handed_over = false;                  // another instance runs and took our start
  std::shared_ptr<SingleInstance> listener;  // set when this is the first instance
};

// The socket's place: $XDG_RUNTIME_DIR/<identifier>.sock when that folder is ours and 0700, else
// instance.sock in `data_dir`.
std::filesystem::path single_instance_socket_path(const std::string& identifier,
                                                  const std::filesystem::path& data_dir);

// Hands `start` to a running instance, or becomes the running instance. Only a peer of our own
// user gets the start. With neither (the socket cannot be made, or another user answers at its
// name) the program runs unguarded.
SingleInstanceClaim claim_single_instance(const std::filesystem::path& socket,
                                          const SecondStart& start);

// Accepts later starts on a thread of its own; `on_start` runs there for each one.
void serve_second_starts(const std::shared_ptr<SingleInstance>& listener,
                         std::function<void(SecondStart)> on_start);

// Stops listening and removes the socket.
void release_single_instance(const std::shared_ptr<SingleInstance>& listener);

}  // namespace tovri
