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

}  // namespace tovri
