#include "platform/local_socket.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tovri {

namespace {

bool socket_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

bool local_socket_path_fits(const std::filesystem::path& path) {
  sockaddr_un address;
  return socket_address(path, address);
}

std::optional<Socket> connect_local_socket(const std::filesystem::path& path) {
  sockaddr_un address;
  if (!socket_address(path, address)) return std::nullopt;
  Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) return std::nullopt;
  if (::connect(static_cast<int>(s.handle()), reinterpret_cast<const sockaddr*>(&address),
                sizeof address) != 0) {
    return std::nullopt;
  }
  return s;
}

std::optional<Socket> listen_local_socket(const std::filesystem::path& path, int backlog) {
  sockaddr_un address;
  if (!socket_address(path, address)) return std::nullopt;
  ::unlink(path.c_str());
  Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) return std::nullopt;
  const int fd = static_cast<int>(s.handle());
  const mode_t old_mask = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(old_mask);
  if (!bound || ::listen(fd, backlog) != 0) return std::nullopt;
  return s;
}

std::optional<Socket> accept_local_socket(const Socket& listener) {
  for (;;) {
    const int fd = ::accept4(static_cast<int>(listener.handle()), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return Socket(fd);
    // A peer that gave up before we took it is no reason to stop.
    if (errno != EINTR && errno != ECONNABORTED) return std::nullopt;
  }
}

void shut_down_socket(const Socket& s) { ::shutdown(static_cast<int>(s.handle()), SHUT_RDWR); }

bool peer_is_same_user(const Socket& s) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(static_cast<int>(s.handle()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         size == sizeof peer && peer.uid == ::getuid();
}

bool folder_is_ours_alone(const std::filesystem::path& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 07777) == 0700;
}

FileLock::~FileLock() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
}

FileLock lock_file(const std::filesystem::path& path) {
  // A holder may remove the file before it lets go: a waiter then holds the lock of a file no
  // longer at that name, and tries again with the one there now.
  constexpr int TRIES = 100;
  for (int i = 0; i < TRIES; ++i) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return FileLock();
    int r;
    do {
      r = ::flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    struct stat held, named;
    if (r == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return FileLock(fd);
    }
    ::close(fd);
  }
  return FileLock();
}

}  // namespace tovri
