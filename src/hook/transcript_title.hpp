#pragma once
// The conversation title, found in a Claude Code transcript (JSON lines, newest last).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovri {

inline constexpr std::uintmax_t MAX_TRANSCRIPT_BYTES = 64ull * 1024 * 1024;
// Title lines are flat; a line nested deeper is skipped without being built.
inline constexpr std::size_t MAX_TRANSCRIPT_LINE_DEPTH = 256;

// The string field of the last line that holds `marker`, parses as a JSON object (nested at
// most MAX_TRANSCRIPT_LINE_DEPTH) and has that field as a string.
std::optional<std::string> last_json_line_field(std::string_view lines, std::string_view marker,
                                                const char* field);

// The user's custom title, else the generated one; nothing when neither is found.
std::optional<std::string> transcript_title(const std::filesystem::path& transcript);

}  // namespace tovri
