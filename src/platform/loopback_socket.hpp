#pragma once
// TCP on 127.0.0.1 only: what the relay and the hook listener need, on both platforms.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// Binds 127.0.0.1 on a port the system chooses and listens.
std::optional<Socket> listen_loopback(int backlog);
std::optional<std::uint16_t> local_port(const Socket& listener);
std::optional<Socket> accept_connection(const Socket& listener);

bool set_send_timeout(Socket& s, std::chrono::milliseconds timeout);
bool set_receive_timeout(Socket& s, std::chrono::milliseconds timeout);

// Sends every byte; false on error or time-out.
bool send_all(Socket& s, std::string_view bytes);

// Receives what is there, at most `size` bytes: the count, 0 at the end of the stream,
// or -1 on error or time-out.
long receive_some(Socket& s, char* buffer, std::size_t size);

}  // namespace tovri
