#include "platform/remove_at_exit.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tovri {

namespace {

// Read from a signal handler: fixed storage, published through `armed`.
struct Published {
  char path[4096];
  char bytes[256];
  std::size_t size;
  dev_t device;
  ino_t inode;
};

Published published;
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: only system calls on fixed storage.
void remove_if_still_ours() {
  if (!armed.exchange(false)) return;
  const int fd = ::open(published.path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == published.device &&
              st.st_ino == published.inode &&
              static_cast<std::size_t>(st.st_size) == published.size;
  char now[sizeof published.bytes + 1];
  std::size_t got = 0;
  while (same && got < sizeof now) {
    const ssize_t n = ::read(fd, now + got, sizeof now - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  same = same && got == published.size && std::memcmp(now, published.bytes, got) == 0;
  ::close(fd);
  if (same) ::unlink(published.path);
}

void on_exit_signal(int signal) {
  const int saved = errno;
  remove_if_still_ours();
  // SA_RESETHAND has put the default action back; it happens once this handler returns.
  ::raise(signal);
  errno = saved;
}

void install_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(remove_if_still_ours);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    // An ignored signal stays ignored (nohup), and a handler of someone else's (the shell's
    // polite end) ends the process through a normal exit, which the atexit part covers.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = on_exit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void remove_file_at_exit(const std::filesystem::path& file, std::string_view bytes) {
  armed.store(false);
  const std::string& path = file.native();
  struct stat st;
  if (path.size() >= sizeof published.path || bytes.size() > sizeof published.bytes ||
      ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return;
  }
  std::memcpy(published.path, path.c_str(), path.size() + 1);
  std::memcpy(published.bytes, bytes.data(), bytes.size());
  published.size = bytes.size();
  published.device = st.st_dev;
  published.inode = st.st_ino;
  install_once();
  armed.store(true);
}

}  // namespace tovri
