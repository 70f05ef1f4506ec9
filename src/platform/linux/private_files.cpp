#include "platform/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tovri {

PrivateDir make_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    std::filesystem::create_directories(dir.parent_path(), ec);
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return PrivateDir::failed;
  // Checked and changed through one descriptor, so both apply to the same folder.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PrivateDir::failed;
  struct stat st;
  PrivateDir result = PrivateDir::failed;
  if (::fstat(fd, &st) == 0) {
    if (st.st_uid != ::geteuid()) {
      result = PrivateDir::other_owner;
    } else if ((st.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0) {
      result = PrivateDir::ready;
    }
  }
  ::close(fd);
  return result;
}

bool create_private_dir(const std::filesystem::path& dir) {
  return make_private_dir(dir) == PrivateDir::ready;
}

bool write_private_file(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = (::close(fd) == 0) && ok;
  // The rename replaces whatever stands at the name, a planted link included, never its target.
  ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace tovri
