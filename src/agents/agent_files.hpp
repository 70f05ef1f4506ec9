#pragma once
// The agents' configuration files on disk: where they are, their backups, reading them and
// replacing them atomically.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.hpp"
#include "platform/file_ops.hpp"
#include "text/result.hpp"

namespace tovri {

// TOVRI_AGENT_HOME when set (even empty), else the profile folder (else an empty base), joined
// with the relative path. Computed afresh at every call.
std::filesystem::path agent_config_path(std::string_view relative_path);

// The configuration path with ".tovri-backup" appended to its file name (links not resolved).
std::filesystem::path backup_path(std::string_view relative_path);

// The target with its extension replaced by "tovri-tmp" (a name without one gets it appended).
std::filesystem::path temporary_path(const std::filesystem::path& target);

// The running executable's full path as text (U+FFFD for what cannot be represented); empty
// when it cannot be learned.
std::string current_exe_text();

// Far above any real configuration; a larger file (or a pipe or device at the name) is refused
// with a clear text instead of holding the pet while it is read and parsed.
inline constexpr std::size_t MAX_CONFIG_BYTES = 8u * 1024 * 1024;

// The whole file as UTF-8 text, or the error text: a regular file of at most MAX_CONFIG_BYTES.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Copies the configuration file to its backup like every other write: into the backup's
// temporary file, flushed, then renamed over the backup, so a backup is always whole (an earlier
// one stays until the new one is complete).
Status write_backup_file(const std::filesystem::path& source, const std::filesystem::path& backup);

// Writes the document in the writer's layout (and a final line feed when asked) beside the
// resolved configuration path, flushes it to the disk, puts the remembered permission bits or
// attributes on it and renames it onto the target.
Status write_json_file(std::string_view relative_path, const JsonValue& document,
                       bool ends_with_line_feed);

}  // namespace tovri
