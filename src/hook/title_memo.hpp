#pragma once
// What the relay remembers of the conversations it told of lately: how far it searched each
// transcript, so that the next hook of a conversation searches only the lines appended since, and
// the title Claude Code sent for a conversation, for the events that come without it. A small
// JSON file in the data folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hook/marked_lines.hpp"
#include "hook/transcript_title.hpp"
#include "platform/regular_file.hpp"

namespace tovri {

inline constexpr std::size_t MAX_TITLE_MEMO_ENTRIES = 32;
inline constexpr std::size_t MAX_TITLE_MEMO_PATH_BYTES = 4096;
inline constexpr std::size_t MAX_TITLE_MEMO_TITLE_BYTES = 1024;
inline constexpr std::size_t MAX_TITLE_MEMO_SESSIONS = 32;
inline constexpr std::size_t MAX_TITLE_MEMO_SESSION_BYTES = 256;
// Every entry at its largest, each byte escaped as \u00XX, fits.
inline constexpr std::size_t MAX_TITLE_MEMO_BYTES = 2 * 1024 * 1024;
static_assert(MAX_TITLE_MEMO_ENTRIES *
                          (6 * (MAX_TITLE_MEMO_PATH_BYTES + 2 * MAX_TITLE_MEMO_TITLE_BYTES) + 512) +
                      MAX_TITLE_MEMO_SESSIONS *
                          (6 * (MAX_TITLE_MEMO_SESSION_BYTES + MAX_TITLE_MEMO_TITLE_BYTES) + 64) <=
                  MAX_TITLE_MEMO_BYTES,
              "a full memo must stay readable");

// One transcript, searched up to `end` (just after a line feed).
struct TitleMemoEntry {
  std::string path;  // as the agent gave it, UTF-8
  FileIdentity identity;
  std::uint64_t end = 0;
  std::uint64_t fingerprint = 0;  // transcript_fingerprint of the bytes before `end`
  TranscriptTitles titles;        // of [0, end)
  bool operator==(const TitleMemoEntry&) const = default;
};

// The title Claude Code sent for a conversation, by its session id.
struct SessionTitle {
  std::string session;
  std::string title;
  bool operator==(const SessionTitle&) const = default;
};

struct TitleMemo {
  std::vector<TitleMemoEntry> transcripts;  // newest first, one per path, MAX_TITLE_MEMO_ENTRIES
  std::vector<SessionTitle> sessions;  // newest first, one per session, MAX_TITLE_MEMO_SESSIONS
  bool operator==(const TitleMemo&) const = default;
};

// The memo lives beside the hook-port file, in the data folder.
std::filesystem::path title_memo_beside(const std::filesystem::path& hook_port_file);

// The well-formed entries of the text; a bad one is left out (its transcript is searched in full).
TitleMemo parse_title_memo(std::string_view text);
std::string title_memo_text(const TitleMemo& memo);

// A hash of `end` and of the first and the last few KiB before it: tells a transcript appended to
// from one rewritten in place. Nothing when those bytes cannot be read.
std::optional<std::uint64_t> transcript_fingerprint(const ByteSource& transcript,
                                                    std::uint64_t end);

// The path's entry when it still holds for the transcript: the same file, no shorter than `end`,
// and the same fingerprint.
const TitleMemoEntry* matching_title_memo_entry(const TitleMemo& memo, std::string_view path,
                                                const FileIdentity& identity,
                                                const ByteSource& transcript);

// Puts the entry first in place of the path's older one, dropping the oldest past the limit. An
// entry already there as it is stays where it is, so a search that found nothing new changes
// nothing; one that cannot be stored (a value too long, not UTF-8) only removes the older one.
void remember_title_memo_entry(TitleMemo& memo, TitleMemoEntry entry);

// The same for a session's title: first in place of the session's older one, the oldest dropped
// past the limit; one that cannot be stored (too long, not UTF-8, an empty session) only removes
// the older one.
void remember_session_title(TitleMemo& memo, SessionTitle entry);
void forget_session_title(TitleMemo& memo, std::string_view session);
// The title remembered for the session, if any.
const std::string* remembered_session_title(const TitleMemo& memo, std::string_view session);

// The file's entries; none when it is missing, too large, a link or anything but a regular file.
TitleMemo read_title_memo(const std::filesystem::path& file);

// Owner-only, through a temporary file, not flushed to the disk (a memo lost in a crash only costs
// a full search); a failure is silent.
void write_title_memo(const std::filesystem::path& file, const TitleMemo& memo);

}  // namespace tovri
