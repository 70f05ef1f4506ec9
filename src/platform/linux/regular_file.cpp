#include "platform/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tovri {

namespace {

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

// The open file and its size, or -1 when it is not a regular file within the limit (and
// `problem` says why).
int open_regular(const std::filesystem::path& path, std::uint64_t max_bytes, Links links,
                 Ownership ownership, std::uint64_t& size, FileIdentity& identity,
                 RegularRead& problem) {
  // Non-blocking, so a pipe without a writer cannot hold the open; the type is checked next.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == Links::refuse) flags |= O_NOFOLLOW;
  Fd f(::open(path.c_str(), flags));
  struct stat st;
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0) {
    // A link refused by O_NOFOLLOW is not a regular file of ours.
    problem.problem = errno == ELOOP ? FileProblem::not_regular : FileProblem::unreadable;
    problem.os_code = errno;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    problem.problem = FileProblem::not_regular;
    return -1;
  }
  if (ownership == Ownership::own && (st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)) {
    problem.problem = FileProblem::not_own;
    return -1;
  }
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    problem.problem = FileProblem::too_large;
    return -1;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return f.release();
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes, Links links,
                                             Ownership ownership) {
  return read_regular_file_reporting(path, max_bytes, links, ownership).bytes;
}

RegularRead read_regular_file_reporting(const std::filesystem::path& path, std::size_t max_bytes,
                                        Links links, Ownership ownership) {
  RegularRead result;
  std::uint64_t size = 0;
  FileIdentity identity;
  Fd f(open_regular(path, max_bytes, links, ownership, size, identity, result));
  if (f.fd < 0) return result;
  std::string& out = result.bytes.emplace();
  out.reserve(static_cast<std::size_t>(size));
  char buf[65536];
  for (;;) {
    // One byte more than allowed tells a file that grew since fstat.
    const std::size_t room = max_bytes - out.size() + 1;
    ssize_t n = ::read(f.fd, buf, room < sizeof buf ? room : sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.bytes.reset();
      result.problem = FileProblem::unreadable;
      result.os_code = errno;
      return result;
    }
    if (n == 0) return result;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > max_bytes) {
      result.bytes.reset();
      result.problem = FileProblem::too_large;
      return result;
    }
  }
}

std::optional<RegularFile> RegularFile::open(const std::filesystem::path& path,
                                             std::uint64_t max_bytes, Links links) {
  std::uint64_t size = 0;
  FileIdentity identity;
  RegularRead problem;
  const int fd = open_regular(path, max_bytes, links, Ownership::any, size, identity, problem);
  if (fd < 0) return std::nullopt;
  return RegularFile(fd, size, identity);
}

RegularFile::~RegularFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool RegularFile::read_at(std::uint64_t offset, char* out, std::size_t count) const {
  while (count > 0) {
    const ssize_t n = ::pread(static_cast<int>(handle_), out, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    out += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tovri
