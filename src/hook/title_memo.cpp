/*
 * Keeps the title memo as JSON: two lists, each newest first, bounded in entry count and in the
 * bytes of each value. parse_title_memo drops entries that are malformed, too long, not UTF-8, or
 * that repeat an earlier key, and title_memo_text writes the lists back out.
 * transcript_fingerprint hashes a searched length together with the bytes at both ends of it.
 * matching_title_memo_entry uses that hash and the file identity to decide whether a remembered
 * search still applies. remember keeps each list ordered and within its limit, and read_title_memo
 * and write_title_memo move the memo to and from its file.
 */
#include "hook/title_memo.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "hook/bounded_json.hpp"
#include "platform/private_files.hpp"
#include "text/utf8.hpp"

namespace tovri {

namespace {

using json = nlohmann::json;

// How much of each end of the searched bytes the fingerprint covers.
constexpr std::size_t FINGERPRINT_SPAN = 4096;
// The memo's object, its array of entries and each entry's object.
constexpr std::size_t MEMO_DEPTH = 3;

// FNV-1a, 64 bits.
constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;
constexpr std::uint64_t FNV_PRIME = 0x100000001b3ull;

// Continues from the given hash, so several byte runs can be chained into one hash.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
  for (unsigned char c : bytes) hash = (hash ^ c) * FNV_PRIME;
  return hash;
}

bool storable_text(const std::string& text, std::size_t max_bytes) {
  return text.size() <= max_bytes && is_valid_utf8(text);
}

bool storable(const SessionTitle& entry) {
  return !entry.session.empty() && storable_text(entry.session, MAX_TITLE_MEMO_SESSION_BYTES) &&
         storable_text(entry.title, MAX_TITLE_MEMO_TITLE_BYTES);
}

bool storable(const TitleMemoEntry& entry) {
  const auto title_ok = [](const std::optional<std::string>& title) {
    return !title || storable_text(*title, MAX_TITLE_MEMO_TITLE_BYTES);
  };
  return !entry.path.empty() && storable_text(entry.path, MAX_TITLE_MEMO_PATH_BYTES) &&
         title_ok(entry.titles.custom) && title_ok(entry.titles.generated);
}

// A negative or fractional number fails here, which rejects the whole entry.
bool read_number(const json& entry, const char* key, std::uint64_t& out) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_number_unsigned()) return false;
  out = it->get<std::uint64_t>();
  return true;
}

// A missing key rejects the entry. A null value means no title and leaves out unset.
bool read_title(const json& entry, const char* key, std::optional<std::string>& out) {
  const auto it = entry.find(key);
  if (it == entry.end()) return false;
  if (it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

std::optional<TitleMemoEntry> read_entry(const json& value) {
  if (!value.is_object()) return std::nullopt;
  TitleMemoEntry entry;
  const auto path = value.find("path");
  if (path == value.end() || !path->is_string()) return std::nullopt;
  entry.path = path->get<std::string>();
  // Every number and both title keys must be present; the device and inode fields fill the file
  // identity.
  if (!read_number(value, "device", entry.identity.device) ||
      !read_number(value, "inode", entry.identity.file) || !read_number(value, "end", entry.end) ||
      !read_number(value, "fingerprint", entry.fingerprint) ||
      !read_title(value, "custom", entry.titles.custom) ||
      !read_title(value, "generated", entry.titles.generated) || !storable(entry))
    return std::nullopt;
  return entry;
}

std::optional<SessionTitle> read_session(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto session = value.find("session");
  const auto title = value.find("title");
  if (session == value.end() || !session->is_string() || title == value.end() ||
      !title->is_string())
    return std::nullopt;
  SessionTitle entry{session->get<std::string>(), title->get<std::string>()};
  if (!storable(entry)) return std::nullopt;
  return entry;
}

// Each list newest first and one entry per key: the first one of a key counts.
template <typename Entry, typename Read, typename Key>
std::vector<Entry> read_list(const json& memo, const char* name, std::size_t limit, Read read,
                             Key key) {
  // The limit counts kept entries, not items read. Example: items A, B, A, C with a limit of 2
  // yield A, B, and reading stops before the second A.
  std::vector<Entry> out;
  const auto list = memo.find(name);
  if (list == memo.end() || !list->is_array()) return out;
  for (const json& item : *list) {
    if (out.size() == limit) break;
    auto entry = read(item);
    if (!entry) continue;
    const bool known =
        std::any_of(out.begin(), out.end(), [&](const Entry& e) { return key(e) == key(*entry); });
    if (!known) out.push_back(std::move(*entry));
  }
  return out;
}

json title_value(const std::optional<std::string>& title) {
  return title ? json(*title) : json(nullptr);
}

}  // namespace

std::filesystem::path title_memo_beside(const std::filesystem::path& hook_port_file) {
  return hook_port_file.parent_path() / "title-memo.json";
}

TitleMemo parse_title_memo(std::string_view text) {
  TitleMemo memo;
  // Text that is not UTF-8 discards the whole memo, so every transcript is searched in full.
  if (!is_valid_utf8(text)) return memo;
  // A depth of 3 allows the memo object, its arrays and their entry objects, and nothing nested
  // deeper.
  const auto value = parse_bounded_json(text, MEMO_DEPTH);
  if (!value || !value->is_object()) return memo;
  memo.transcripts = read_list<TitleMemoEntry>(*value, "transcripts", MAX_TITLE_MEMO_ENTRIES,
                                               read_entry, [](auto& e) { return e.path; });
  memo.sessions = read_list<SessionTitle>(*value, "sessions", MAX_TITLE_MEMO_SESSIONS, read_session,
                                          [](auto& e) { return e.session; });
  return memo;
}

std::string title_memo_text(const TitleMemo& memo) {
  json entries = json::array();
  for (const TitleMemoEntry& entry : memo.transcripts) {
    json item = {{"path", entry.path},
                 {"device", entry.identity.device},
                 {"inode", entry.identity.file},
                 {"end", entry.end},
                 {"fingerprint", entry.fingerprint},
                 {"custom", title_value(entry.titles.custom)},
                 {"generated", title_value(entry.titles.generated)}};
    entries.push_back(std::move(item));
  }
  json sessions = json::array();
  for (const SessionTitle& entry : memo.sessions)
    sessions.push_back({{"session", entry.session}, {"title", entry.title}});
  // Entries are checked for UTF-8 before they get here; replacing is only a guard against a throw.
  return json{{"transcripts", std::move(entries)}, {"sessions", std::move(sessions)}}.dump(
             -1, ' ', false, json::error_handler_t::replace) +
         '\n';
}

std::optional<std::uint64_t> transcript_fingerprint(const ByteSource& transcript,
                                                    std::uint64_t end) {
  // A transcript shorter than the remembered end cannot hold the searched bytes.
  if (end > transcript.size()) return std::nullopt;
  std::array<char, 2 * FINGERPRINT_SPAN> buf;
  std::array<char, sizeof end> length;
  // The length goes in little-endian byte by byte, so the same end hashes the same on any
  // platform.
  for (std::size_t i = 0; i < length.size(); ++i) length[i] = static_cast<char>(end >> (8 * i));
  std::uint64_t hash = fnv1a(FNV_OFFSET, std::string_view(length.data(), length.size()));
  // Example: an end of 5000 fits in the 8192-byte buffer, so all 5000 bytes are hashed. An end of
  // 100000 hashes bytes 0..4096 and 95904..100000.
  if (end <= buf.size()) {
    const auto n = static_cast<std::size_t>(end);
    if (!transcript.read_at(0, buf.data(), n)) return std::nullopt;
    return fnv1a(hash, std::string_view(buf.data(), n));
  }
  if (!transcript.read_at(0, buf.data(), FINGERPRINT_SPAN) ||
      !transcript.read_at(end - FINGERPRINT_SPAN, buf.data() + FINGERPRINT_SPAN, FINGERPRINT_SPAN))
    return std::nullopt;
  return fnv1a(hash, std::string_view(buf.data(), buf.size()));
}

const TitleMemoEntry* matching_title_memo_entry(const TitleMemo& memo, std::string_view path,
                                                const FileIdentity& identity,
                                                const ByteSource& transcript) {
  const auto it = std::find_if(memo.transcripts.begin(), memo.transcripts.end(),
                               [&](const TitleMemoEntry& e) { return e.path == path; });
  // A different file identity means the path now names another file. A file shorter than end was
  // truncated or replaced.
  if (it == memo.transcripts.end() || it->identity != identity || it->end > transcript.size())
    return nullptr;
  const auto fingerprint = transcript_fingerprint(transcript, it->end);
  // A fingerprint mismatch means the searched bytes were rewritten in place, so the remembered
  // titles no longer apply.
  if (!fingerprint || *fingerprint != it->fingerprint) return nullptr;
  return &*it;
}

namespace {

// Puts the entry first in place of the one of the same key; see remember_title_memo_entry.
template <typename Entry, typename Key>
void remember(std::vector<Entry>& list, Entry entry, std::size_t limit, Key key) {
  const auto old =
      std::find_if(list.begin(), list.end(), [&](const Entry& e) { return key(e) == key(entry); });
  if (old != list.end()) {
    // An equal entry keeps its place, so the memo compares equal and is not rewritten.
    if (*old == entry) return;
    list.erase(old);
  }
  // The older entry is already gone, so an entry that cannot be stored only removes it.
  if (!storable(entry)) return;
  list.insert(list.begin(), std::move(entry));
  // The oldest entries sit at the back, so truncating drops them.
  if (list.size() > limit) list.resize(limit);
}

}  // namespace

void remember_title_memo_entry(TitleMemo& memo, TitleMemoEntry entry) {
  remember(memo.transcripts, std::move(entry), MAX_TITLE_MEMO_ENTRIES,
           [](const TitleMemoEntry& e) -> const std::string& { return e.path; });
}

void remember_session_title(TitleMemo& memo, SessionTitle entry) {
  remember(memo.sessions, std::move(entry), MAX_TITLE_MEMO_SESSIONS,
           [](const SessionTitle& e) -> const std::string& { return e.session; });
}

void forget_session_title(TitleMemo& memo, std::string_view session) {
  std::erase_if(memo.sessions, [&](const SessionTitle& e) { return e.session == session; });
}

const std::string* remembered_session_title(const TitleMemo& memo, std::string_view session) {
  const auto it = std::find_if(memo.sessions.begin(), memo.sessions.end(),
                               [&](const SessionTitle& e) { return e.session == session; });
  // The pointer refers into the memo's vector and is invalidated when that list is changed.
  return it == memo.sessions.end() ? nullptr : &it->title;
}

TitleMemo read_title_memo(const std::filesystem::path& file) {
  // Only this program writes it, so a link or anything but a regular file there is someone else's.
  const auto text = read_regular_file(file, MAX_TITLE_MEMO_BYTES, Links::refuse, Ownership::own);
  // A missing or refused file yields an empty memo, which means full searches.
  if (!text) return {};
  return parse_title_memo(*text);
}

void write_title_memo(const std::filesystem::path& file, const TitleMemo& memo) {
  // Waiting for the disk would cost each hook more than the search it saves.
  write_private_file(file, title_memo_text(memo), Durability::cache);
}

}  // namespace tovri
