#pragma once
// File operations of agent linking, with the operating system's own error (code and message), so
// that the portable code can show "message (os error N)" as the user's system words it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovri {

// A failed file operation: the system's error number (errno, or GetLastError on Windows) and
// its message as UTF-8; or, without a number, a message of the program's own.
struct FileError {
  std::optional<int> os_code;
  std::string message;
};

// Nothing on success.
using FileResult = std::optional<FileError>;

// What write_json_file keeps of a replaced file: the permission bits (Linux) or the file
// attributes (Windows).
struct FileAttributes {
  std::uint32_t bits = 0;
};

// The file's information can be read (links followed): false for a missing file.
bool file_info_readable(const std::filesystem::path& path);

// The attributes of the file (links followed), or nothing.
std::optional<FileAttributes> file_attributes(const std::filesystem::path& path);

FileResult set_file_attributes(const std::filesystem::path& path, FileAttributes attributes);

// The path in its final form, links followed; nothing when that fails (a missing file).
std::optional<std::filesystem::path> resolve_path(const std::filesystem::path& path);

// The whole file's bytes.
FileResult read_file_bytes(const std::filesystem::path& path, std::string& out);

// Copies the file's content (and permission bits or attributes) to `to`, replacing it, and
// flushes the copy to the disk (a flush failure is ignored).
FileResult copy_file_flushed(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates or truncates the file (a stale one is deleted first), writes the bytes and flushes them
// to the disk before closing. `private_until_attributes`: create it owner-only (0600 on Linux)
// because the caller puts the remembered attributes on it next. `flush` false leaves the bytes to
// the system's cache, for a file whose loss in a crash costs nothing.
FileResult write_file_flushed(const std::filesystem::path& path, std::string_view bytes,
                              bool private_until_attributes, bool flush = true);

// Renames `from` onto `to`, replacing an existing file, and makes the rename durable (unless
// `flush` is false).
FileResult replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                        bool flush = true);

// Renames `from` to `to` only when nothing is there yet (never replacing); `taken` tells the
// caller that something was, so it can pick another name.
FileResult rename_without_replacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to, bool& taken);

FileResult remove_file(const std::filesystem::path& path);

// Creates the folder and every missing ancestor (an existing folder is success).
FileResult create_folders(const std::filesystem::path& path);

}  // namespace tovri
