/*
 * Unpacks an update archive into a staging folder next to the installation and swaps the two
 * folders in one atomic exchange. The staging name carries the process id, so leftovers from this
 * process and from others are removed before a new staging folder is made. After a successful
 * exchange the staging path holds the old installation, which is then deleted. After a failed
 * exchange it still holds the unpacked files, which are deleted, and the installation is left
 * untouched.
 */
#include "shell/updater/install_swap.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "shell/updater/stale_leftovers.hpp"
#include "shell/updater/update_archive.hpp"

namespace tovri {

namespace {

// Both names stay taken throughout: the exchange is one step.
bool exchange(const std::filesystem::path& a, const std::filesystem::path& b, int& error) {
#ifdef RENAME_EXCHANGE
  // RENAME_EXCHANGE needs both paths to exist and swaps them atomically. The libc wrapper is used
  // when its header defines the flag; otherwise the raw system call is made.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
#else
  if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 2 /* RENAME_EXCHANGE */) ==
      0)
    return true;
#endif
  error = errno;
  return false;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace

Status install_update_archive(const std::filesystem::path& archive,
                              const std::filesystem::path& root, std::uint32_t process_id) {
  const auto parent = root.parent_path();
  const std::string id = std::to_string(process_id);
  const auto staging = parent / (".tovri-staging-" + id);
  // Leftovers of earlier runs are cleared first. This process's own staging folder is removed
  // separately on the next line.
  remove_stale_leftovers(parent, process_id);
  remove_quietly(staging);
  std::error_code ec;
  // create_directory returns false without setting ec when the folder already exists. That happens
  // here only if the removal just above failed.
  if (!std::filesystem::create_directory(staging, ec) || ec) {
    return Error{"the update cannot be unpacked beside the installation: " +
                 (ec ? ec.message() : "the folder exists")};
  }
  if (auto unpacked = unpack_update_archive(archive, staging); !unpacked) {
    remove_quietly(staging);
    return unpacked;
  }
  int error = 0;
  // On success `root` holds the new files and `staging` holds the old installation.
  if (exchange(staging, root, error)) {
    remove_quietly(staging);  // the old installation now
    return {};
  }
  remove_quietly(staging);
  // These errors mean the file system or kernel cannot exchange folders at all. They are reported
  // apart from ordinary failures, because no two-step rename fallback is attempted.
  if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
    // Two renames would leave no installation at its path between them.
    return Error{
        "the update cannot be swapped in: the file system of the installation cannot exchange "
        "two folders in one step, so it is not updated there"};
  }
  return Error{std::string("the update cannot be swapped in: ") + std::strerror(error)};
}

}  // namespace tovri
