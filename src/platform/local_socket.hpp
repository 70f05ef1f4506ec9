#pragma once
// A stream socket at a path of the file system that only this user's own processes can use (a
// Unix socket on Linux): the single-instance guard's channel. Connections are `Socket`s, so
// sending, waiting and receiving are those of loopback_socket.hpp.
#include <filesystem>
#include <optional>

#include "platform/loopback_socket.hpp"

namespace tovri {

// False when `path` cannot name a socket (too long, or no such sockets on this system).
bool local_socket_path_fits(const std::filesystem::path& path);

// Connects to whoever listens at `path`; nothing when nobody does.
std::optional<Socket> connect_local_socket(const std::filesystem::path& path);

// Listens at `path`, in place of a file left there; the socket is owner-only.
std::optional<Socket> listen_local_socket(const std::filesystem::path& path, int backlog);

// Waits for the next connection; nothing once the listener is shut down or fails.
std::optional<Socket> accept_local_socket(const Socket& listener);

// Ends the socket both ways: a thread blocked accepting on it gives up.
void shut_down_socket(const Socket& s);

// True when the process at the other end runs as our own user.
bool peer_is_same_user(const Socket& s);

// True when only our own user can reach the folder: ours, and 0700.
bool folder_is_ours_alone(const std::filesystem::path& dir);

// An exclusive lock on a file, held while this lives; nothing is held when the file could not be
// opened.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool held() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;
};

// Waits until no other process holds the lock of the file at `path` (created owner-only when
// missing, never through a link planted at its name), then takes it. The holder may remove the
// file while it holds the lock: the lock is always of the file at that name.
FileLock lock_file(const std::filesystem::path& path);

}  // namespace tovri
