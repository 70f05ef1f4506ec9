#include "platform/loopback_socket.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

namespace tovri {

namespace {

bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

SOCKET raw(const Socket& s) { return static_cast<SOCKET>(s.handle()); }

bool set_timeout(Socket& s, int option, std::chrono::milliseconds t) {
  DWORD ms = static_cast<DWORD>(t.count());
  return setsockopt(raw(s), SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms) == 0;
}

Socket new_socket() {
  if (!winsock_ready()) return Socket();
  // Overlapped, or the send and receive time-outs are not honoured.
  SOCKET h = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  return h == INVALID_SOCKET ? Socket() : Socket(static_cast<std::intptr_t>(h));
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.release();
  }
  return *this;
}

void Socket::close() {
  if (handle_ != -1) closesocket(static_cast<SOCKET>(handle_));
  handle_ = -1;
}

std::optional<Socket> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  Socket s = new_socket();
  if (!s.valid()) return std::nullopt;
  u_long nonblocking = 1;
  if (ioctlsocket(raw(s), FIONBIO, &nonblocking) != 0) return std::nullopt;
  auto addr = loopback(port);
  if (connect(raw(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return std::nullopt;
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(raw(s), &writable);
    FD_SET(raw(s), &failed);
    timeval tv{static_cast<long>(timeout.count() / 1000),
               static_cast<long>((timeout.count() % 1000) * 1000)};
    if (select(0, nullptr, &writable, &failed, &tv) <= 0) return std::nullopt;
    if (FD_ISSET(raw(s), &failed) || !FD_ISSET(raw(s), &writable)) return std::nullopt;
    int err = 0;
    int len = sizeof err;
    if (getsockopt(raw(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0 ||
        err != 0)
      return std::nullopt;
  }
  nonblocking = 0;
  ioctlsocket(raw(s), FIONBIO, &nonblocking);
  return s;
}

int max_listen_backlog() { return SOMAXCONN; }

std::optional<Socket> listen_loopback(int backlog) {
  Socket s = new_socket();
  if (!s.valid()) return std::nullopt;
  // Another program must not be able to take the port over while we listen.
  BOOL exclusive = TRUE;
  setsockopt(raw(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  auto addr = loopback(0);
  if (bind(raw(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return std::nullopt;
  if (listen(raw(s), backlog) != 0) return std::nullopt;
  return s;
}

std::optional<std::uint16_t> local_port(const Socket& listener) {
  sockaddr_in a{};
  int len = sizeof a;
  if (getsockname(raw(listener), reinterpret_cast<sockaddr*>(&a), &len) != 0) return std::nullopt;
  return ntohs(a.sin_port);
}

std::optional<Socket> accept_connection(const Socket& listener) {
  SOCKET h = accept(raw(listener), nullptr, nullptr);
  if (h == INVALID_SOCKET) return std::nullopt;
  return Socket(static_cast<std::intptr_t>(h));
}

bool set_nonblocking(Socket& s) {
  u_long nonblocking = 1;
  return ioctlsocket(raw(s), FIONBIO, &nonblocking) == 0;
}

bool set_send_timeout(Socket& s, std::chrono::milliseconds t) {
  return set_timeout(s, SO_SNDTIMEO, t);
}
bool set_receive_timeout(Socket& s, std::chrono::milliseconds t) {
  return set_timeout(s, SO_RCVTIMEO, t);
}

bool send_all(Socket& s, std::string_view bytes) {
  while (!bytes.empty()) {
    int chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<int>(bytes.size());
    int n = send(raw(s), bytes.data(), chunk, 0);
    if (n == SOCKET_ERROR) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

long receive_some(Socket& s, char* buffer, std::size_t size) {
  int n = recv(raw(s), buffer, static_cast<int>(size), 0);
  if (n != SOCKET_ERROR) return n;
  const int error = WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAETIMEDOUT ? RECEIVE_NOTHING_YET : -1;
}

bool wait_readable(std::vector<SocketWait>& sockets,
                   std::optional<std::chrono::milliseconds> timeout) {
  std::vector<WSAPOLLFD> polls;
  polls.reserve(sockets.size());
  for (auto& s : sockets) {
    s.ready = false;
    polls.push_back(WSAPOLLFD{raw(*s.socket), POLLRDNORM, 0});
  }
  const INT ms =
      !timeout ? -1 : static_cast<INT>(std::clamp<long long>(timeout->count(), 0, INT_MAX));
  if (polls.empty()) {
    Sleep(ms < 0 ? INFINITE : static_cast<DWORD>(ms));
    return true;
  }
  if (WSAPoll(polls.data(), static_cast<ULONG>(polls.size()), ms) == SOCKET_ERROR) return false;
  for (std::size_t i = 0; i < polls.size(); ++i) sockets[i].ready = polls[i].revents != 0;
  return true;
}

}  // namespace tovri
