#include "platform/autostart.hpp"

#include "platform/desktop_entry.hpp"
#include "platform/environment.hpp"
#include "platform/file_ops.hpp"
#include "platform/folders.hpp"
#include "text/utf8.hpp"

#include <cerrno>
#include <string_view>

namespace tovri {

namespace {

std::filesystem::path autostart_dir() {
  // Relative values are invalid by the XDG rules.
  if (auto xdg = env_var("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    return std::filesystem::path(*xdg) / "autostart";
  }
  const auto home = profile_dir();
  if (home.empty()) return {};
  return home / ".config" / "autostart";
}

std::filesystem::path entry_path(const AutostartTarget& target) {
  const auto dir = autostart_dir();
  if (dir.empty()) return {};
  return dir / (target.identifier + ".desktop");
}

Error failed(std::string_view what, const Status& status) {
  Error error = status.failure();
  error.text = std::string(what) + ": " + error.text;
  return error;
}

}  // namespace

Status enable_autostart(const AutostartTarget& target) {
  const auto path = entry_path(target);
  if (path.empty()) return Error{"no home folder for the autostart entry"};
  const std::string program = target.program.string();
  if (program.empty()) return Error{"the program's own path is unknown"};
  // Desktop entries are UTF-8 text: any other path could not be written into one faithfully.
  if (!is_valid_utf8(program)) return Error{"the program's path is not UTF-8 text: " + program};
  if (auto made = create_folders(path.parent_path()); !made) {
    return failed("could not create " + path.parent_path().string(), made);
  }
  auto temporary = path;
  temporary += ".tovri-tmp";
  const std::string& name = target.entry_name.empty() ? target.product_name : target.entry_name;
  if (auto written = write_file_flushed(
          temporary, autostart_desktop_entry(name, program, target.identifier), false);
      !written) {
    return failed("could not write " + temporary.string(), written);
  }
  if (auto replaced = replace_file(temporary, path); !replaced) {
    (void)remove_file(temporary);
    return failed("could not write " + path.string(), replaced);
  }
  return {};
}

Status disable_autostart(const AutostartTarget& target) {
  const auto path = entry_path(target);
  if (path.empty()) return {};
  auto removed = remove_file(path);
  if (removed || removed.failure().os_code == ENOENT) return {};
  return failed("could not remove " + path.string(), removed);
}

bool autostart_enabled(const AutostartTarget& target) {
  const auto path = entry_path(target);
  // A desktop entry is a few lines: a pipe, a device or a huge file there is not ours.
  constexpr std::size_t MAX_ENTRY_BYTES = 64 * 1024;
  if (path.empty()) return false;
  const auto text = read_bounded_file(path, MAX_ENTRY_BYTES);
  if (!text) return false;
  const auto facts = read_desktop_entry(*text);
  return !facts.hidden && facts.program && *facts.program == target.program.string();
}

}  // namespace tovri
