#pragma once
// TCP on 127.0.0.1 only: what the relay and the hook listener need, on both platforms.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovri {

// Owns one socket; closes it when destroyed.
class Socket {
 public:
  Socket() = default;
  explicit Socket(std::intptr_t handle) : handle_(handle) {}
  Socket(Socket&& other) noexcept : handle_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { close(); }

  bool valid() const { return handle_ != -1; }
  std::intptr_t handle() const { return handle_; }
  std::intptr_t release() {
    auto h = handle_;
    handle_ = -1;
    return h;
  }
  void close();

 private:
  std::intptr_t handle_ = -1;
};

// Connects to 127.0.0.1:port, giving up after `timeout`.
std::optional<Socket> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout);

// The longest queue of pending connections the system allows a listener.
int max_listen_backlog();

// Binds 127.0.0.1 on a port the system chooses and listens.
std::optional<Socket> listen_loopback(int backlog);
std::optional<std::uint16_t> local_port(const Socket& listener);
std::optional<Socket> accept_connection(const Socket& listener);

// Calls on the socket no longer wait: accepting or receiving gives back at once.
bool set_nonblocking(Socket& s);

bool set_send_timeout(Socket& s, std::chrono::milliseconds timeout);
bool set_receive_timeout(Socket& s, std::chrono::milliseconds timeout);

// Sends every byte; false on error or time-out.
bool send_all(Socket& s, std::string_view bytes);

// What receive_some gives when nothing has come yet (a non-blocking socket, or the time-out).
inline constexpr long RECEIVE_NOTHING_YET = -2;

// Receives what is there, at most `size` bytes: the count, 0 at the end of the stream,
// RECEIVE_NOTHING_YET, or -1 on error.
long receive_some(Socket& s, char* buffer, std::size_t size);

// One socket to wait on; `ready` tells afterwards whether it can be read (or accepted on) or has
// ended, either of which a read then reports.
struct SocketWait {
  const Socket* socket = nullptr;
  bool ready = false;
};

// Waits until one of the sockets is ready, at most `timeout` (no limit without one).
// False when the wait itself failed.
bool wait_readable(std::vector<SocketWait>& sockets,
                   std::optional<std::chrono::milliseconds> timeout);

}  // namespace tovri
