#include "platform/file_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/regular_file.hpp"

namespace tovri {

namespace {

Error os_error(int code) {
  return os_failure(code, std::error_code(code, std::generic_category()).message());
}

Error last_error() { return os_error(errno); }

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Closes now, reporting the error (a delayed write error can surface here).
  Status close() {
    int f = fd;
    fd = -1;
    if (::close(f) != 0) return last_error();
    return {};
  }
};

Status write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

void sync_parent_folder(const std::filesystem::path& file) {
  auto parent = file.parent_path();
  if (parent.empty()) parent = ".";
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool file_info_readable(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<FileAttributes> file_attributes(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileAttributes{static_cast<std::uint32_t>(st.st_mode & 07777)};
}

Status set_file_attributes(const std::filesystem::path& path, FileAttributes attributes) {
  if (::chmod(path.c_str(), static_cast<mode_t>(attributes.bits)) != 0) return last_error();
  return {};
}

std::optional<std::filesystem::path> resolve_path(const std::filesystem::path& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::filesystem::path out(resolved);
  std::free(resolved);
  return out;
}

Status check_replaceable(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? Status() : Status(last_error());
  FileProblem problem = FileProblem::none;
  if (!S_ISREG(st.st_mode)) {
    problem = FileProblem::not_regular;
  } else if (st.st_uid != ::geteuid()) {
    problem = FileProblem::not_own;
  } else {
    return {};
  }
  return Error{file_problem_text(static_cast<int>(problem), 0)};
}

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::string out;
  Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) return last_error();
  struct stat st;
  if (::fstat(f.fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

Result<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t max_bytes) {
  auto read = read_regular_file_reporting(path, max_bytes, Links::follow);
  if (read.bytes) return std::move(*read.bytes);
  if (read.problem == FileProblem::unreadable) return os_error(read.os_code);
  return Error{file_problem_text(static_cast<int>(read.problem), max_bytes)};
}

Status copy_file_flushed(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without waiting: a pipe put there since it was read must not hold the copy.
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (in.fd < 0) return last_error();
  struct stat st;
  if (::fstat(in.fd, &st) != 0) return last_error();
  if (!S_ISREG(st.st_mode)) {
    return Error{file_problem_text(static_cast<int>(FileProblem::not_regular), 0)};
  }
  // Owner-only until the source's bits are put on it: the copy may hold the user's secrets.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd < 0) return last_error();
  if (::fchmod(out.fd, st.st_mode & 07777) != 0) return last_error();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) break;
    if (auto e = write_all(out.fd, std::string_view(buf, static_cast<std::size_t>(n))); !e)
      return e;
  }
  ::fsync(out.fd);
  return out.close();
}

Status write_file_flushed(const std::filesystem::path& path, std::string_view bytes,
                          bool private_until_attributes, bool flush) {
  ::unlink(path.c_str());  // a stale temporary file may be read-only or a link
  // Created fresh: a link or file planted after the unlink makes the write fail, never followed.
  Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
              private_until_attributes ? 0600 : 0666));
  if (f.fd < 0) return last_error();
  if (auto e = write_all(f.fd, bytes); !e) return e;
  if (flush && ::fsync(f.fd) != 0) return last_error();
  return f.close();
}

Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                    bool flush) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  if (flush) sync_parent_folder(to);
  return {};
}

Status rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool& taken) {
  taken = false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) {
      taken = errno == EEXIST;
      return last_error();
    }
    // A file system without the flag: a hard link also refuses an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) {
      taken = errno == EEXIST;
      return last_error();
    }
    ::unlink(from.c_str());
  }
  sync_parent_folder(to);
  return {};
}

Status remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return last_error();
  return {};
}

Status create_folders(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return os_error(ec.value());
  return {};
}

}  // namespace tovri
