#include "agents/agent_files.hpp"

#include "platform/environment.hpp"
#include "platform/folders.hpp"
#include "platform/path_lossy.hpp"
#include "platform/path_text.hpp"
#include "text/utf8.hpp"

namespace tovri {

std::filesystem::path agent_config_path(std::string_view relative_path) {
  const auto home = env_var("TOVRI_AGENT_HOME");
  const std::filesystem::path base = home ? path_from_utf8(*home) : profile_dir();
  const auto relative = path_from_utf8(relative_path);
  return base.empty() ? relative : base / relative;
}

std::filesystem::path backup_path(std::string_view relative_path) {
  auto path = agent_config_path(relative_path);
  path += ".tovri-backup";
  return path;
}

std::filesystem::path temporary_path(const std::filesystem::path& target) {
  const auto name = target.filename().native();
  const auto dot = name.rfind('.');
  const auto stem = dot == 0 || dot == name.npos ? name : name.substr(0, dot);
  auto out = target;
  out.replace_filename(stem);
  out += ".tovri-tmp";
  return out;
}

std::string current_exe_text() { return path_to_utf8_lossy(current_exe_path()); }

Result<std::string> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_bounded_file(path, MAX_CONFIG_BYTES);
  if (bytes && !is_valid_utf8(*bytes)) return Error{"stream did not contain valid UTF-8"};
  return bytes;
}

Status write_backup_file(const std::filesystem::path& source, const std::filesystem::path& backup) {
  const auto temp = temporary_path(backup);
  // A stale one may be a torn copy, read-only or a link; a failure shows below.
  (void)remove_file(temp);
  Status copied = copy_file_flushed(source, temp);
  if (copied) copied = replace_file(temp, backup);
  if (!copied) (void)remove_file(temp);
  return copied;
}

Status write_json_file(std::string_view relative_path, const JsonValue& document,
                       bool ends_with_line_feed) {
  const auto path = agent_config_path(relative_path);
  const auto target = resolve_path(path).value_or(path);
  if (target.has_parent_path()) {
    if (auto made = create_folders(target.parent_path()); !made) return made;
  }
  if (auto replaceable = check_replaceable(target); !replaceable) return replaceable;
  const auto attributes = file_attributes(target);
  const auto temp = temporary_path(target);

  std::string text;
  write_value_pretty(text, document, 0);
  if (ends_with_line_feed) text += '\n';

  // Flushed before the rename, so a crash leaves the old file or the new one, never an empty one.
  Status written = write_file_flushed(temp, text, attributes.has_value());
  if (written) {
    if (attributes) (void)set_file_attributes(temp, *attributes);  // a failure here is ignored
    written = replace_file(temp, target);
  }
  // A part written on a full disk would keep holding the last free bytes.
  if (!written) (void)remove_file(temp);
  return written;
}

}  // namespace tovri
