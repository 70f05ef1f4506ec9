#pragma once
// The conversation title, found in a Claude Code transcript (JSON lines, newest last).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "hook/marked_lines.hpp"
#include "platform/regular_file.hpp"

namespace tovri {

inline constexpr std::uintmax_t MAX_TRANSCRIPT_BYTES = 64ull * 1024 * 1024;
// Title lines are flat; a line nested deeper is skipped without being built.
inline constexpr std::size_t MAX_TRANSCRIPT_LINE_DEPTH = 256;

// The string field of the last line that holds `marker`, is UTF-8, parses as a JSON object
// (nested at most MAX_TRANSCRIPT_LINE_DEPTH) and has that field as a string.
std::optional<std::string> last_json_line_field(std::string_view lines, std::string_view marker,
                                                const char* field);

// What a search found in a part of a transcript.
struct TranscriptTitles {
  std::optional<std::string> custom;     // the newest usable custom title, blank or not
  std::optional<std::string> generated;  // the newest usable generated title
  bool operator==(const TranscriptTitles&) const = default;
};

// Both titles, each searched for until it is found (a custom one does not end the search for a
// generated one), so the result stays right when newer lines are merged onto it. Nothing when the
// source cannot be read.
std::optional<TranscriptTitles> transcript_titles_in(
    const ByteSource& transcript, std::size_t block_bytes = MARKED_LINE_BLOCK_BYTES);

// The titles of a transcript's older part followed by a newer part: each one the newer part
// found, else the older part's.
TranscriptTitles merged_titles(const TranscriptTitles& newer, const TranscriptTitles& older);

// The custom title when it is not blank, else the generated one when that is not blank.
std::optional<std::string> chosen_title(const TranscriptTitles& titles);

// The user's custom title (the newest usable one, when it is not blank), else the newest usable
// generated one when that is not blank; nothing otherwise or when the source cannot be read.
std::optional<std::string> transcript_title_in(const ByteSource& transcript,
                                               std::size_t block_bytes = MARKED_LINE_BLOCK_BYTES);

// The same for a file; nothing when it is missing, unreadable, not a regular file or over
// MAX_TRANSCRIPT_BYTES.
std::optional<std::string> transcript_title(const std::filesystem::path& transcript);

// A regular file, searched where it is.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(RegularFile file) : file_(std::move(file)) {}
  std::uint64_t size() const override { return file_.size(); }
  const FileIdentity& identity() const { return file_.identity(); }
  bool read_at(std::uint64_t offset, char* out, std::size_t count) const override {
    return file_.read_at(offset, out, count);
  }

 private:
  RegularFile file_;
};

}  // namespace tovri
