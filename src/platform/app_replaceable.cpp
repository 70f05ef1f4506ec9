#include "platform/app_replaceable.hpp"

#include <system_error>

#include "platform/folders.hpp"
#include "platform/installation.hpp"
#include "platform/process_id.hpp"

namespace tovri {

std::optional<std::filesystem::path> app_bundle_of(const std::filesystem::path& exe) {
  std::filesystem::path at = exe;
  for (;;) {
    if (at.extension() == ".app") return at;
    auto parent = at.parent_path();
    if (parent == at || parent.empty()) return std::nullopt;
    at = std::move(parent);
  }
}

std::string probe_name(std::uint32_t process_id) {
  return ".tovri-probe-" + std::to_string(process_id);
}

bool app_replaceable_at(const std::filesystem::path& exe, std::uint32_t process_id) {
  if (exe.empty()) return true;
  auto bundle = app_bundle_of(exe);
  if (!bundle) return true;
  const auto parent = bundle->parent_path();
  if (parent.empty() || parent == *bundle) return true;
  const auto probe = parent / probe_name(process_id);
  std::error_code ec;
  std::filesystem::rename(*bundle, probe, ec);
  if (ec) return false;
  std::filesystem::rename(probe, *bundle, ec);
  return !ec;
}

bool app_replaceable() {
#if defined(_WIN32)
  return app_replaceable_at(current_exe_path(), current_process_id());
#else
  // On Linux an update swaps the whole installation folder: one the user cannot write (a system
  // package under /usr) sends the user to the download page instead.
  return installation_replaceable_at(current_exe_path(), current_process_id());
#endif
}

}  // namespace tovri
