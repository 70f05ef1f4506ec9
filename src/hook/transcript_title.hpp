#pragma once
// The conversation title, found in a Claude Code transcript (JSON lines, newest last).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hook/marked_lines.hpp"

namespace tovri {

inline constexpr std::uintmax_t MAX_TRANSCRIPT_BYTES = 64ull * 1024 * 1024;
// Title lines are flat; a line nested deeper is skipped without being built.
inline constexpr std::size_t MAX_TRANSCRIPT_LINE_DEPTH = 256;

// The string field of the last line that holds `marker`, is UTF-8, parses as a JSON object
// (nested at most MAX_TRANSCRIPT_LINE_DEPTH) and has that field as a string.
std::optional<std::string> last_json_line_field(std::string_view lines, std::string_view marker,
                                                const char* field);

// The user's custom title (the newest usable one, when it is not blank), else the newest usable
// generated one when that is not blank; nothing otherwise or when the source cannot be read.
std::optional<std::string> transcript_title_in(const ByteSource& transcript,
                                               std::size_t block_bytes = MARKED_LINE_BLOCK_BYTES);

// The same for a file; nothing when it is missing, unreadable, not a regular file or over
// MAX_TRANSCRIPT_BYTES.
std::optional<std::string> transcript_title(const std::filesystem::path& transcript);

}  // namespace tovri
