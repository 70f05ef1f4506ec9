#include "shell/updater/install_swap.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "shell/updater/update_archive.hpp"

namespace tovri {

namespace {

// Both names stay taken throughout: the exchange is one step.
bool exchange(const std::filesystem::path& a, const std::filesystem::path& b, int& error) {
#ifdef RENAME_EXCHANGE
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

std::optional<std::string> install_update_archive(const std::filesystem::path& archive,
                                                  const std::filesystem::path& root,
                                                  std::uint32_t process_id) {
  const auto parent = root.parent_path();
  const std::string id = std::to_string(process_id);
  const auto staging = parent / (".tovri-staging-" + id);
  remove_quietly(staging);
  std::error_code ec;
  if (!std::filesystem::create_directory(staging, ec) || ec) {
    return "the update cannot be unpacked beside the installation: " +
           (ec ? ec.message() : "the folder exists");
  }
  if (auto problem = unpack_update_archive(archive, staging)) {
    remove_quietly(staging);
    return problem;
  }
  int error = 0;
  if (exchange(staging, root, error)) {
    remove_quietly(staging);  // the old installation now
    return std::nullopt;
  }
  if (error != EINVAL && error != ENOSYS) {
    remove_quietly(staging);
    return std::string("the update cannot be swapped in: ") + std::strerror(error);
  }
  // A file system without the exchange: two renames, undone when the second fails.
  const auto old = parent / (".tovri-old-" + id);
  remove_quietly(old);
  std::filesystem::rename(root, old, ec);
  if (ec) {
    remove_quietly(staging);
    return "the update cannot be swapped in: " + ec.message();
  }
  std::filesystem::rename(staging, root, ec);
  if (ec) {
    std::error_code back;
    std::filesystem::rename(old, root, back);
    remove_quietly(staging);
    return "the update cannot be swapped in: " + ec.message();
  }
  remove_quietly(old);
  return std::nullopt;
}

}  // namespace tovri
