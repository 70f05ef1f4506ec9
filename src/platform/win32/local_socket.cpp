#include "platform/local_socket.hpp"

// No Unix sockets in the Windows build yet: the guard finds no place for its socket and the
// program runs unguarded.

namespace tovri {

bool local_socket_path_fits(const std::filesystem::path&) { return false; }

std::optional<Socket> connect_local_socket(const std::filesystem::path&) { return std::nullopt; }

std::optional<Socket> listen_local_socket(const std::filesystem::path&, int) {
  return std::nullopt;
}

std::optional<Socket> accept_local_socket(const Socket&) { return std::nullopt; }

void shut_down_socket(const Socket&) {}

bool peer_is_same_user(const Socket&) { return false; }

bool folder_is_ours_alone(const std::filesystem::path&) { return false; }

FileLock::~FileLock() = default;

FileLock lock_file(const std::filesystem::path&) { return FileLock(); }

}  // namespace tovri
