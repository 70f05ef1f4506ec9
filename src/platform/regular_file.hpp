#pragma once
// Reading a small file that someone else may have replaced with a pipe, a device or a link.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tovri {

enum class Links { follow, refuse };

// The whole content of a regular file of at most `max_bytes`; nothing when it is missing,
// unreadable, larger, or not a regular file (a pipe, a device, a folder, or with Links::refuse a
// link). Never waits on a pipe and never reads past the limit.
std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes, Links links);

}  // namespace tovri
