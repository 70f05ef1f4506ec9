#include "platform/remove_at_exit.hpp"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/file_ops.hpp"

namespace tovri {

namespace {

std::mutex mutex;
std::filesystem::path published_path;
std::string published_bytes;
bool armed = false;

// The bytes decide: every file this program writes there holds a fresh random token.
void remove_if_still_ours() {
  std::lock_guard lock(mutex);
  if (!armed) return;
  armed = false;
  const auto now = read_file_bytes(published_path);
  if (now && *now == published_bytes) {
    DeleteFileW(published_path.c_str());
  }
}

}  // namespace

void remove_file_at_exit(const std::filesystem::path& file, std::string_view bytes) {
  static const bool registered = std::atexit(remove_if_still_ours) == 0;
  (void)registered;
  std::lock_guard lock(mutex);
  published_path = file;
  published_bytes = std::string(bytes);
  armed = true;
}

}  // namespace tovri
