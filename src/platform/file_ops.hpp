#pragma once
// File operations of agent linking, with the operating system's own error (code and message), so
// that the portable code can show "message (os error N)" as the user's system words it: each
// failure is an `Error` with its `os_code` (none for a refusal of the program's own).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.hpp"

namespace tovri {

// What write_json_file keeps of a replaced file: the permission bits (Linux) or the file
// attributes (Windows).
struct FileAttributes {
  std::uint32_t bits = 0;
};

// The file's information can be read (links followed): false for a missing file.
bool file_info_readable(const std::filesystem::path& path);

// The attributes of the file (links followed), or nothing.
std::optional<FileAttributes> file_attributes(const std::filesystem::path& path);

Status set_file_attributes(const std::filesystem::path& path, FileAttributes attributes);

// The path in its final form, links followed; nothing when that fails (a missing file).
std::optional<std::filesystem::path> resolve_path(const std::filesystem::path& path);

// A file that may be replaced by a new one at its name: missing, or a regular file of the running
// user. Anything else (a device, a pipe, a folder, another user's file, which the replacement
// would silently make the user's own) is refused with the reason.
Status check_replaceable(const std::filesystem::path& path);

// The whole file's bytes, or why not.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// The whole content of a regular file (links followed) of at most `max_bytes`, opened without
// waiting, so a pipe, a device or a huge file there is an error of its own ("not a regular file",
// "larger than N MiB") instead of a frozen or endless read.
Result<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t max_bytes);

// The text of a file that was not read for a reason of the program's own.
std::string file_problem_text(int problem, std::size_t max_bytes);

// Copies the file's content (and permission bits or attributes) to `to`, replacing it, and
// flushes the copy to the disk (a flush failure is ignored).
Status copy_file_flushed(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates or truncates the file (a stale one is deleted first), writes the bytes and flushes them
// to the disk before closing. `private_until_attributes`: create it owner-only (0600 on Linux)
// because the caller puts the remembered attributes on it next. `flush` false leaves the bytes to
// the system's cache, for a file whose loss in a crash costs nothing.
Status write_file_flushed(const std::filesystem::path& path, std::string_view bytes,
                          bool private_until_attributes, bool flush = true);

// Renames `from` onto `to`, replacing an existing file, and makes the rename durable (unless
// `flush` is false).
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                    bool flush = true);

// Renames `from` to `to` only when nothing is there yet (never replacing); `taken` tells the
// caller that something was, so it can pick another name.
Status rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool& taken);

Status remove_file(const std::filesystem::path& path);

// Creates the folder and every missing ancestor (an existing folder is success).
Status create_folders(const std::filesystem::path& path);

}  // namespace tovri
