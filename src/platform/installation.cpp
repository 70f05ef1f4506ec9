#include "platform/installation.hpp"

#include <string>
#include <system_error>

namespace tovri {

namespace {

// Whether `folder` holds exactly one entry, named `only`.
bool holds_only(const std::filesystem::path& folder, const char* only) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  if (ec) return false;
  int count = 0;
  for (; it != end; it.increment(ec)) {
    if (ec || it->path().filename() != only) return false;
    ++count;
  }
  return !ec && count == 1;
}

bool probe_in(const std::filesystem::path& folder, std::uint32_t process_id) {
  const auto probe = folder / (".tovri-probe-" + std::to_string(process_id));
  std::error_code ec;
  if (!std::filesystem::create_directory(probe, ec) || ec) return false;
  std::filesystem::remove(probe, ec);
  return true;
}

}  // namespace

std::optional<std::filesystem::path> own_installation_of(const std::filesystem::path& exe) {
  if (exe.empty() || exe.filename() != "tovri") return std::nullopt;
  const auto bin = exe.parent_path();
  if (bin.filename() != "bin") return std::nullopt;
  const auto root = bin.parent_path();
  if (root.empty() || root == bin || root == root.root_path()) return std::nullopt;
  if (!holds_only(bin, "tovri")) return std::nullopt;
  std::error_code ec;
  if (std::filesystem::exists(root / "lib", ec) && !holds_only(root / "lib", "tovri"))
    return std::nullopt;
  return root;
}

bool installation_replaceable_at(const std::filesystem::path& exe, std::uint32_t process_id) {
  const auto root = own_installation_of(exe);
  if (!root) return false;
  const auto parent = root->parent_path();
  if (parent.empty() || parent == *root) return false;
  return probe_in(parent, process_id) && probe_in(*root, process_id);
}

}  // namespace tovri
