#include "shell/gtk/run_folders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovri::gtk {

namespace {

constexpr std::size_t RANDOM_PART = 6;  // mkdtemp's XXXXXX
constexpr const char* NEW_MARK = "new-";

std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Empties the folder open at `fd` (files and links, never what they point to), then closes it.
void empty_and_close(int fd) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    ::unlinkat(::dirfd(dir), name.c_str(), 0);
  }
  ::closedir(dir);
}

}  // namespace

Result<std::string> make_run_folder(const std::string& prefix) {
  const std::string tmp = g_get_tmp_dir();
  // Made under a name the sweep ignores and locked before it takes its real name, so another
  // start's sweep never sees it unlocked.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string made = tmp + "/" + prefix + NEW_MARK + "XXXXXX";
    if (::mkdtemp(made.data()) == nullptr)
      return Error{os_error("could not make a folder in " + tmp)};
    const int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      Error error{os_error("could not lock " + made)};
      if (fd >= 0) ::close(fd);
      ::rmdir(made.c_str());
      return error;
    }
    const std::string path = tmp + "/" + prefix + made.substr(made.size() - RANDOM_PART);
    if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
      return path;  // `fd` stays open, and the folder locked, for the process's life
    }
    const int failed = errno;
    ::close(fd);
    ::rmdir(made.c_str());
    if (failed != EEXIST) {
      errno = failed;
      return Error{os_error("could not name " + path)};
    }
  }
  return Error{"no free name for a folder in " + tmp};
}

void remove_ended_run_folders(const std::string& prefix) {
  const int tmp = ::open(g_get_tmp_dir(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tmp < 0) return;
  const int listing = ::dup(tmp);
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (dir == nullptr) {
    if (listing >= 0) ::close(listing);
    ::close(tmp);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + RANDOM_PART || name.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    // A link at the name is refused here; what is opened is checked, not the name.
    const int fd = ::openat(tmp, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0 ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);  // another user's, not one this program makes, or its run goes on
      continue;
    }
    empty_and_close(fd);
    // The temporary folder is sticky: no other user can have put something else at this name.
    ::unlinkat(tmp, name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(dir);
  ::close(tmp);
}

}  // namespace tovri::gtk
