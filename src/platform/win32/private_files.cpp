#include "platform/private_files.hpp"

#include <windows.h>

#include <system_error>

namespace tovri {

// The roaming application-data folder is the user's own; its rights are inherited.
PrivateDir make_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec) ? PrivateDir::ready : PrivateDir::failed;
}

std::vector<std::filesystem::path> foreign_entries(const std::filesystem::path&) { return {}; }

bool create_private_dir(const std::filesystem::path& dir) {
  return make_private_dir(dir) == PrivateDir::ready;
}

}  // namespace tovri
