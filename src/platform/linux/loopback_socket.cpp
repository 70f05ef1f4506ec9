#include "platform/loopback_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tovri {

namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

bool set_timeout(Socket& s, int option, std::chrono::milliseconds t) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(t.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((t.count() % 1000) * 1000);
  return ::setsockopt(static_cast<int>(s.handle()), SOL_SOCKET, option, &tv, sizeof tv) == 0;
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
  if (handle_ != -1) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::optional<Socket> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s.valid()) return std::nullopt;
  const int fd = static_cast<int>(s.handle());
  auto addr = loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) return std::nullopt;
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
      r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return std::nullopt;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return s;
}

int max_listen_backlog() { return SOMAXCONN; }

std::optional<Socket> listen_loopback(int backlog) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) return std::nullopt;
  auto addr = loopback(0);
  const int fd = static_cast<int>(s.handle());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return std::nullopt;
  if (::listen(fd, backlog) != 0) return std::nullopt;
  return s;
}

std::optional<std::uint16_t> local_port(const Socket& listener) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(static_cast<int>(listener.handle()), reinterpret_cast<sockaddr*>(&a), &len) !=
      0)
    return std::nullopt;
  return ntohs(a.sin_port);
}

std::optional<Socket> accept_connection(const Socket& listener) {
  int fd;
  do {
    fd = ::accept4(static_cast<int>(listener.handle()), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  return Socket(fd);
}

bool set_nonblocking(Socket& s) {
  const int fd = static_cast<int>(s.handle());
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool set_send_timeout(Socket& s, std::chrono::milliseconds t) {
  return set_timeout(s, SO_SNDTIMEO, t);
}
bool set_receive_timeout(Socket& s, std::chrono::milliseconds t) {
  return set_timeout(s, SO_RCVTIMEO, t);
}

bool send_all(Socket& s, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(static_cast<int>(s.handle()), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

long receive_some(Socket& s, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::recv(static_cast<int>(s.handle()), buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return RECEIVE_NOTHING_YET;
  return static_cast<long>(n);
}

bool wait_readable(std::vector<SocketWait>& sockets,
                   std::optional<std::chrono::milliseconds> timeout) {
  std::vector<pollfd> polls;
  polls.reserve(sockets.size());
  for (auto& s : sockets) {
    s.ready = false;
    polls.push_back(pollfd{static_cast<int>(s.socket->handle()), POLLIN, 0});
  }
  const int ms =
      !timeout ? -1 : static_cast<int>(std::clamp<long long>(timeout->count(), 0, INT_MAX));
  const int r = ::poll(polls.data(), polls.size(), ms);
  if (r < 0) return errno == EINTR;
  for (std::size_t i = 0; i < polls.size(); ++i) sockets[i].ready = polls[i].revents != 0;
  return true;
}

}  // namespace tovri
