/*
 * Finds conversation titles in JSON-lines transcripts by visiting lines that hold a title marker,
 * starting from the end. The visitor returns a mask of marker bits: a bit left set keeps that
 * search going, and a cleared bit ends it. transcript_title_in ends both searches at the first
 * non-blank custom title. transcript_titles_in searches for each title until it is found, so
 * results for separate parts can be combined with merged_titles. chosen_title then prefers a
 * non-blank custom title over a generated one.
 */
#include "hook/transcript_title.hpp"

#include <algorithm>
#include <array>

#include "hook/bounded_json.hpp"
#include "platform/regular_file.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tovri {

namespace {

// Both markers end in `-title"`, which is what the block search looks for.
constexpr std::array<std::string_view, 2> TITLE_MARKERS = {"\"custom-title\"", "\"ai-title\""};
constexpr std::uint32_t CUSTOM_TITLE = 1u << 0;
constexpr std::uint32_t AI_TITLE = 1u << 1;

// Any failure (not UTF-8, nested too deep, not an object, field missing or not a string) gives
// nothing, which the callers treat as not found, so their search goes on.
std::optional<std::string> string_field(std::string_view line, const char* field) {
  if (!is_valid_utf8(line)) return std::nullopt;
  auto value = parse_bounded_json(line, MAX_TRANSCRIPT_LINE_DEPTH);
  if (!value || !value->is_object()) return std::nullopt;
  auto it = value->find(field);
  if (it == value->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<std::string> last_json_line_field(std::string_view lines, std::string_view marker,
                                                const char* field) {
  std::optional<std::string> found;
  const std::array<std::string_view, 1> markers = {marker};
  visit_marked_lines(TextSource(lines), markers, [&](std::string_view line, std::uint32_t) {
    found = string_field(line, field);
    // A line that fails to parse resets found and asks for more lines. The result is therefore the
    // field of the newest line that parses.
    return found ? 0u : 1u;
  });
  return found;
}

std::optional<std::string> transcript_title_in(const ByteSource& transcript,
                                               std::size_t block_bytes) {
  std::optional<std::string> custom;
  std::optional<std::string> generated;
  // One pass from the end serves both searches: a line may hold either marker or both.
  const bool read = visit_marked_lines(
      transcript, TITLE_MARKERS,
      [&](std::string_view line, std::uint32_t held) {
        // Only a search still going on gets its bit, so a found value is never replaced.
        if ((held & CUSTOM_TITLE) != 0) custom = string_field(line, "customTitle");
        if ((held & AI_TITLE) != 0) generated = string_field(line, "aiTitle");
        // A non-blank custom title makes the generated one irrelevant, so both searches end.
        if (custom && !is_blank(*custom)) return 0u;
        // The newest usable custom title ends its search even when it is blank: older ones
        // are not looked at.
        return (custom ? 0u : CUSTOM_TITLE) | (generated ? 0u : AI_TITLE);
      },
      block_bytes);
  if (!read) return std::nullopt;
  return chosen_title({std::move(custom), std::move(generated)});
}

std::optional<TranscriptTitles> transcript_titles_in(const ByteSource& transcript,
                                                     std::size_t block_bytes) {
  TranscriptTitles found;
  const bool read = visit_marked_lines(
      transcript, TITLE_MARKERS,
      [&](std::string_view line, std::uint32_t held) {
        if ((held & CUSTOM_TITLE) != 0) found.custom = string_field(line, "customTitle");
        if ((held & AI_TITLE) != 0) found.generated = string_field(line, "aiTitle");
        // Unlike the search above, a custom title leaves the generated search running, so merging
        // parts cannot miss a newer generated title.
        return (found.custom ? 0u : CUSTOM_TITLE) | (found.generated ? 0u : AI_TITLE);
      },
      block_bytes);
  if (!read) return std::nullopt;
  return found;
}

TranscriptTitles merged_titles(const TranscriptTitles& newer, const TranscriptTitles& older) {
  // Example: newer {none, "B"} over older {"A", "C"} gives {"A", "B"}.
  return {newer.custom ? newer.custom : older.custom,
          newer.generated ? newer.generated : older.generated};
}

std::optional<std::string> chosen_title(const TranscriptTitles& titles) {
  // A blank custom title yields to the generated one.
  if (titles.custom && !is_blank(*titles.custom)) return titles.custom;
  if (titles.generated && !is_blank(*titles.generated)) return titles.generated;
  return std::nullopt;
}

std::optional<std::string> transcript_title(const std::filesystem::path& transcript) {
  auto file = RegularFile::open(transcript, MAX_TRANSCRIPT_BYTES, Links::follow);
  if (!file) return std::nullopt;
  return transcript_title_in(FileSource(std::move(*file)));
}

}  // namespace tovri
