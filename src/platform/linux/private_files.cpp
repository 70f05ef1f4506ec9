#include "platform/private_files.hpp"

#include <dirent.h>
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

std::vector<std::filesystem::path> foreign_entries(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  const uid_t self = ::geteuid();
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // The entry itself: a link planted by someone else is theirs, wherever it points.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool others_write = !S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode) && (st.st_mode & 022);
    if (st.st_uid != self || others_write) out.push_back(dir / e->d_name);
  }
  ::closedir(d);
  return out;
}

bool create_private_dir(const std::filesystem::path& dir) {
  return make_private_dir(dir) == PrivateDir::ready;
}

}  // namespace tovri
