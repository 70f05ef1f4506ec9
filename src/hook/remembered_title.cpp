/*
 * Finds the title to show for a hook payload and keeps the title memo current along the way.
 * note_session_title records or drops the title the payload sent for its session. transcript_title
 * searches a transcript only from where the memo's still-valid entry ended up to the last line
 * feed, merges those lines' titles over the remembered ones and stores the result.
 * remembered_title reads the memo file once, tries the sent title, then the remembered one, then
 * the transcript's, and writes the memo back only when it changed.
 */
#include "hook/remembered_title.hpp"

#include <algorithm>
#include <string_view>

#include "hook/hook_signal.hpp"
#include "hook/transcript_title.hpp"
#include "platform/path_text.hpp"
#include "platform/regular_file.hpp"
#include "text/white_space.hpp"

namespace tovri {

namespace {

// Just after the last line feed in [from, to), or `from` when there is none. Most transcripts end
// in one, so the first read is small.
std::optional<std::uint64_t> lines_end(const ByteSource& source, std::uint64_t from,
                                       std::uint64_t to) {
  // The search reads backwards in blocks that start at 4 KiB and double up to this buffer's size.
  // Example: from 0, to 10000, with the last line feed at 9000: the first read covers 5904..10000,
  // finds the line feed at index 3096, and returns 5904 + 3096 + 1 = 9001.
  char buf[64 * 1024];
  std::size_t step = 4096;
  while (to > from) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, step));
    // A failed read gives nothing, so the caller gives up instead of treating the range as having
    // no line feed.
    if (!source.read_at(to - n, buf, n)) return std::nullopt;
    const std::size_t nl = std::string_view(buf, n).rfind('\n');
    if (nl != std::string_view::npos) return to - n + nl + 1;
    to -= n;
    step = std::min(step * 2, sizeof buf);
  }
  return from;
}

const std::string* sent_title(const nlohmann::json& payload) {
  const auto* title = string_member(payload, "session_title");
  // A blank title counts as none, so a payload carrying one is handled like a payload without a
  // title.
  return title != nullptr && !is_blank(*title) ? title : nullptr;
}

// The events whose payload carries the session's title whenever it has one.
bool tells_session_title(const nlohmann::json& payload) {
  const auto* event = string_member(payload, "hook_event_name");
  return event != nullptr && (*event == "UserPromptSubmit" || *event == "SessionStart");
}

}  // namespace

void note_session_title(TitleMemo& memo, const nlohmann::json& payload) {
  const auto* session = string_member(payload, "session_id");
  // Without a session id there is no key to store under, so the memo stays as it is.
  if (session == nullptr || session->empty()) return;
  if (const auto* title = sent_title(payload))
    remember_session_title(memo, {*session, *title});
  else if (tells_session_title(payload))
    forget_session_title(memo, *session);
}

std::optional<std::string> transcript_title(const std::filesystem::path& transcript,
                                            TitleMemo& memo) {
  auto file = RegularFile::open(transcript, MAX_TRANSCRIPT_BYTES, Links::follow);
  if (!file) return std::nullopt;
  const FileSource source(std::move(*file));
  const FileIdentity identity = source.identity();
  const std::uint64_t size = source.size();
  const std::string path = path_to_utf8(transcript);

  TranscriptTitles known;
  std::uint64_t start = 0;
  std::optional<std::uint64_t> fingerprint;
  // With no entry that still holds, the search starts at 0 with nothing known.
  if (const auto* entry = matching_title_memo_entry(memo, path, identity, source)) {
    known = entry->titles;
    start = entry->end;
    fingerprint = entry->fingerprint;
  }
  // When no complete line was appended, end equals start and the searched range is empty.
  const auto end = lines_end(source, start, size);
  if (!end) return std::nullopt;
  const auto added = transcript_titles_in(SourceRange(source, start, *end));
  if (!added) return std::nullopt;
  // Titles found in the appended lines win over the remembered ones, because they are newer.
  known = merged_titles(*added, known);
  // A last line without a line feed is still being written: searched, but not remembered.
  TranscriptTitles titles = known;
  if (*end < size) {
    const auto unfinished = transcript_titles_in(SourceRange(source, *end, size));
    if (!unfinished) return std::nullopt;
    titles = merged_titles(*unfinished, known);
  }

  // An entry that matched and did not move keeps its fingerprint. Because an equal entry is not
  // moved, an unchanged search leaves the memo unchanged. When the fingerprint cannot be computed,
  // nothing is remembered.
  if (!fingerprint || *end != start) fingerprint = transcript_fingerprint(source, *end);
  if (fingerprint)
    remember_title_memo_entry(memo, {path, identity, *end, *fingerprint, std::move(known)});
  return chosen_title(titles);
}

std::optional<std::string> transcript_title(const std::filesystem::path& transcript,
                                            const std::filesystem::path& memo_file) {
  const TitleMemo before = read_title_memo(memo_file);
  TitleMemo memo = before;
  auto title = transcript_title(transcript, memo);
  if (memo != before) write_title_memo(memo_file, memo);
  return title;
}

std::optional<std::string> remembered_title(const nlohmann::json& payload,
                                            const std::filesystem::path& memo_file, bool shown) {
  const auto* session = string_member(payload, "session_id");
  // True when the payload would change the memo: it either sends a title or is an event that would
  // have carried one.
  const bool noted = session != nullptr && !session->empty() &&
                     (sent_title(payload) != nullptr || tells_session_title(payload));
  const auto* transcript = string_member(payload, "transcript_path");
  if (!shown && !noted) return std::nullopt;  // nothing to read or to keep
  // Shown, but there is nothing to look up by, so the memo file is not read at all.
  if (shown && sent_title(payload) == nullptr && transcript == nullptr && session == nullptr)
    return std::nullopt;

  const TitleMemo before = read_title_memo(memo_file);
  TitleMemo memo = before;
  note_session_title(memo, payload);
  std::optional<std::string> title;
  if (shown) {
    if (const auto* sent = sent_title(payload))
      title = *sent;
    else if (const auto* kept = session ? remembered_session_title(memo, *session) : nullptr;
             kept != nullptr && !is_blank(*kept))
      title = *kept;
    else if (transcript != nullptr)
      title = transcript_title(path_from_utf8(*transcript), memo);
  }
  if (memo != before) write_title_memo(memo_file, memo);
  return title;
}

}  // namespace tovri
