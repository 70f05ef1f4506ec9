#include "shell/single_instance.hpp"

#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/environment.hpp"
#include "platform/private_files.hpp"

namespace tovri {

struct SingleInstance {
  int fd = -1;
  std::filesystem::path path;
  std::atomic<bool> stopped{false};
};

namespace {

constexpr int HAND_OVER_TIMEOUT_MS = 10000;

bool socket_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool send_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to and including the first line feed, within the time left.
std::optional<std::string> read_line(int fd, int timeout_ms, std::size_t limit) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string line;
  char buffer[4096];
  while (line.empty() || line.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    for (ssize_t i = 0; i < n; ++i) {
      line += buffer[i];
      if (buffer[i] == '\n') return line;
    }
    if (line.size() > limit) return std::nullopt;
  }
  return line;
}

// The peer runs as our own user: another one must neither take our starts nor hand us its own.
bool peer_is_us(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::getuid();
}

// A folder only we can reach: ours, and 0700.
bool folder_is_ours_alone(const std::string& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 07777) == 0700;
}

// Connects to a running instance; -1 when none listens.
int connect_running(const sockaddr_un& address) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void answer_start(int client, const std::function<void(SecondStart)>& on_start) {
  if (!peer_is_us(client)) return;
  auto line = read_line(client, HAND_OVER_TIMEOUT_MS, SECOND_START_MESSAGE_MAX);
  if (!line) return;
  auto start = parse_second_start_message(*line);
  if (!start) return;
  send_all(client, "ok\n");
  on_start(std::move(*start));
}

}  // namespace

std::filesystem::path single_instance_socket_path(const std::string& identifier,
                                                  const std::filesystem::path& data_dir) {
  // A shared runtime folder (1777, say) would let another user answer at our socket's name.
  if (auto runtime = env_var("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    if (folder_is_ours_alone(*runtime)) return std::filesystem::path(*runtime) / (identifier + ".sock");
  }
  return data_dir / "instance.sock";
}

SingleInstanceClaim claim_single_instance(const std::filesystem::path& socket,
                                          const SecondStart& start) {
  SingleInstanceClaim claim;
  sockaddr_un address;
  if (!socket_address(socket, address)) return claim;
  if (!create_private_dir(socket.parent_path())) return claim;

  // Two starts at once: the lock lets one of them decide at a time.
  std::filesystem::path lock_path = socket;
  lock_path += ".lock";
  int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);

  int running = connect_running(address);
  if (running >= 0 && !peer_is_us(running)) {
    // Someone else holds the name: tell it nothing, leave its socket, run unguarded.
    ::close(running);
    if (lock >= 0) ::close(lock);
    return claim;
  }
  if (running >= 0) {
    if (lock >= 0) ::close(lock);
    if (send_all(running, second_start_message(start))) {
      read_line(running, HAND_OVER_TIMEOUT_MS, 16);
    }
    ::close(running);
    claim.handed_over = true;
    return claim;
  }

  // Nobody listens: a socket file left there belongs to an instance that is gone.
  ::unlink(socket.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const mode_t old_mask = ::umask(0077);
  bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(old_mask);
  if (bound && ::listen(fd, 8) == 0) {
    auto listener = std::make_shared<SingleInstance>();
    listener->fd = fd;
    listener->path = socket;
    claim.listener = listener;
  } else if (fd >= 0) {
    ::close(fd);
  }
  if (lock >= 0) ::close(lock);
  return claim;
}

void serve_second_starts(const std::shared_ptr<SingleInstance>& listener,
                         std::function<void(SecondStart)> on_start) {
  if (!listener) return;
  std::thread([listener, on_start = std::move(on_start)] {
    while (!listener->stopped.load()) {
      int client = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      answer_start(client, on_start);
      ::close(client);
    }
  }).detach();
}

void release_single_instance(const std::shared_ptr<SingleInstance>& listener) {
  if (!listener || listener->stopped.exchange(true)) return;
  ::unlink(listener->path.c_str());
  ::shutdown(listener->fd, SHUT_RDWR);
}

}  // namespace tovri

#else

namespace tovri {

struct SingleInstance {};

std::filesystem::path single_instance_socket_path(const std::string&,
                                                  const std::filesystem::path& data_dir) {
  return data_dir / "instance.sock";
}

SingleInstanceClaim claim_single_instance(const std::filesystem::path&, const SecondStart&) {
  return {};
}

void serve_second_starts(const std::shared_ptr<SingleInstance>&, std::function<void(SecondStart)>) {}

void release_single_instance(const std::shared_ptr<SingleInstance>&) {}

}  // namespace tovri

#endif
