#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "hook/hook_port_file.hpp"
#include "hook/hook_relay.hpp"
#include "hook/remembered_title.hpp"
#include "hook/title_memo.hpp"
#include "hook/transcript_title.hpp"
#include "platform/loopback_socket.hpp"
#include "platform/regular_file.hpp"
#include "test_support.hpp"

using nlohmann::json;
using tovri::test::read_file;
using tovri::test::TempDir;
using tovri::test::write_file;

namespace {

std::string custom(std::string_view title) {
  return R"({"type":"custom-title","customTitle":")" + std::string(title) +
         "\",\"sessionId\":\"s\"}\n";
}
std::string ai(std::string_view title) {
  return R"({"type":"ai-title","aiTitle":")" + std::string(title) + "\",\"sessionId\":\"s\"}\n";
}
const std::string FILLER =
    R"({"type":"user","message":{"content":"grep -n \"ai-title\" src; echo done"}})"
    "\n";

void append_file(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string whole_text_title(const std::string& text) {
  return tovri::transcript_title_in(tovri::TextSource(text)).value_or("<none>");
}

// A transcript in a folder of its own with the memo beside it, searched the way the relay does.
struct Transcript {
  TempDir dir;
  std::filesystem::path path = dir.path / "conversation.jsonl";
  std::filesystem::path memo = dir.path / "title-memo.json";
  std::string text;

  void write(const std::string& bytes) {
    text = bytes;
    write_file(path, bytes);
  }
  void append(const std::string& bytes) {
    text += bytes;
    append_file(path, bytes);
  }
  std::string title() const { return tovri::transcript_title(path, memo).value_or("<none>"); }
  std::optional<tovri::TitleMemoEntry> entry() const {
    for (auto& e : tovri::read_title_memo(memo).transcripts)
      if (e.path == tovri::path_to_utf8(path)) return e;
    return std::nullopt;
  }
  // An entry for this file's current bytes up to `end`, claiming the given titles.
  tovri::TitleMemoEntry forged(std::string path_text, tovri::TranscriptTitles titles) const {
    const auto file =
        tovri::RegularFile::open(path, tovri::MAX_TRANSCRIPT_BYTES, tovri::Links::follow);
    return {std::move(path_text), file->identity(), text.size(),
            *tovri::transcript_fingerprint(tovri::TextSource(text), text.size()),
            std::move(titles)};
  }
};

// After every step the remembered search gives what a search of the whole text gives, and what
// it remembers is exactly the titles of the complete lines.
TEST(TitleMemo, AppendsGiveTheWholeTextsTitle) {
  const std::vector<std::vector<std::string>> cases = {
      // A custom title added.
      {ai("Gen") + FILLER, FILLER + custom("Mine"), FILLER},
      // A blank custom title after a non-blank one: the generated title that stands before
      // both must have been remembered, though the custom one was found first.
      {ai("Gen") + FILLER + custom("Real") + FILLER, custom(" ")},
      {custom("Real") + ai("Gen"), FILLER + custom("\\t")},
      // A generated title after a custom one, then the custom one blanked.
      {custom("Mine") + FILLER, ai("Gen"), FILLER, custom(""), ai("Newer")},
      // A blank generated title hides an older one.
      {ai("Old"), ai(" "), custom("Named")},
      // Nothing added, and nothing at all.
      {ai("Same") + FILLER, "", ""},
      {"", FILLER, ""},
      // A last line without its line feed, completed later; a broken one that stays broken.
      {ai("Gen"), R"({"type":"custom-title","customTitle":"Pa)", R"(rt"})", "\n" + FILLER},
      {ai("Gen") + custom("Old"), custom("Whole").substr(0, custom("Whole").size() - 1), "\n"},
      {custom("Kept"), R"({"type":"custom-title","customTitle":"Cut)", "\n", ai("Gen")},
      // Windows line ends, and a line feed alone completing a carriage return.
      {"{\"type\":\"ai-title\",\"aiTitle\":\"Crlf\"}\r", "\n" + FILLER, custom("C")},
  };
  for (const auto& steps : cases) {
    Transcript t;
    t.write(steps.front());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (i > 0) t.append(steps[i]);
      SCOPED_TRACE(t.text);
      EXPECT_EQ(t.title(), whole_text_title(t.text));
      const auto entry = t.entry();
      ASSERT_TRUE(entry);
      const std::size_t lines = t.text.rfind('\n') + 1;  // npos + 1 is 0
      EXPECT_EQ(entry->end, lines);
      EXPECT_EQ(entry->titles, *tovri::transcript_titles_in(
                                   tovri::TextSource(std::string_view(t.text).substr(0, lines))));
    }
  }
}

// What a matching entry says is taken without searching the bytes it covers again: only the new
// lines are searched and merged onto it, field by field.
TEST(TitleMemo, MatchingEntryIsMergedWithTheNewLines) {
  Transcript t;
  t.write(ai("In the file") + FILLER);
  tovri::write_title_memo(t.memo, {{t.forged(tovri::path_to_utf8(t.path), {"Remembered", "Gen"})}});
  EXPECT_EQ(t.title(), "Remembered");
  t.append(custom(" "));
  EXPECT_EQ(t.title(), "Gen");
  t.append(ai("New"));
  EXPECT_EQ(t.title(), "New");
}

// Whatever no longer describes the file (or never did) leads to a search of the whole file.
TEST(TitleMemo, FallsBackToAWholeSearch) {
  // Long enough that the middle lies outside what the fingerprint covers.
  std::string padding;
  while (padding.size() < 20000) padding += FILLER;
  {
    SCOPED_TRACE("replaced by another file of the same size and ends");
    Transcript t;
    t.write(padding + custom("Old") + padding);
    EXPECT_EQ(t.title(), "Old");
    const auto replacement = t.dir.path / "new.jsonl";
    write_file(replacement, padding + custom("New") + padding);
    std::filesystem::rename(replacement, t.path);
    t.text = padding + custom("New") + padding;
    EXPECT_EQ(t.title(), "New");
  }
  {
    SCOPED_TRACE("truncated and grown again with other lines");
    Transcript t;
    t.write(custom("First") + FILLER);
    EXPECT_EQ(t.title(), "First");
    t.write(ai("Other") + FILLER + FILLER);
    EXPECT_EQ(t.title(), "Other");
    t.write(ai("Short"));
    EXPECT_EQ(t.title(), "Short");
  }
  // Garbage of every kind, an entry of another path, an entry that lies about its end.
  Transcript t;
  t.write(ai("Real") + FILLER);
  const auto lying = [&](auto change) {
    auto e = t.forged(tovri::path_to_utf8(t.path), {"Wrong", std::nullopt});
    change(e);
    return tovri::title_memo_text({{e}});
  };
  const std::string memos[] = {
      "not json",
      "\xff\xfe",
      "[]",
      R"({"transcripts":{}})",
      R"({"transcripts":[1,"x",null,[]]})",
      tovri::title_memo_text({{t.forged("/elsewhere/conversation.jsonl", {"Wrong", "Wrong"})}}),
      lying([](auto& e) { e.end += 1; }),
      lying([](auto& e) { e.fingerprint ^= 1; }),
      lying([](auto& e) { e.identity.file ^= 1; }),
      lying([](auto& e) { e.identity.device ^= 1; }),
      // A field of the wrong kind.
      [&] {
        auto j = json::parse(lying([](auto&) {}));
        j["transcripts"][0]["end"] = -1;
        return j.dump();
      }(),
      [&] {
        auto j = json::parse(lying([](auto&) {}));
        j["transcripts"][0]["custom"] = 5;
        return j.dump();
      }(),
      [&] {
        auto j = json::parse(lying([](auto&) {}));
        j["transcripts"][0].erase("generated");
        return j.dump();
      }(),
  };
  for (const std::string& memo : memos) {
    SCOPED_TRACE(memo);
    write_file(t.memo, memo);
    EXPECT_EQ(t.title(), "Real");
    // And it is remembered in place of what was there.
    ASSERT_TRUE(t.entry());
    EXPECT_EQ(t.entry()->titles.generated, "Real");
  }
  // The untouched entry is the one that is trusted: the cases above fail on their change alone.
  write_file(t.memo, lying([](auto&) {}));
  EXPECT_EQ(t.title(), "Wrong");
}

TEST(TitleMemo, ValueTooLongIsNotRemembered) {
  Transcript t;
  const std::string long_title(tovri::MAX_TITLE_MEMO_TITLE_BYTES + 1, 'x');
  t.write(ai("Gen") + custom(long_title));
  EXPECT_EQ(t.title(), long_title);
  EXPECT_FALSE(t.entry());
  t.append(ai("Newer"));
  EXPECT_EQ(t.title(), long_title);
  t.append(custom(" "));
  EXPECT_EQ(t.title(), "Newer");
  EXPECT_TRUE(t.entry());
}

TEST(TitleMemo, KeepsTheNewestEntriesOnePerPath) {
  const auto entry = [](std::string path, std::uint64_t end) {
    return tovri::TitleMemoEntry{
        std::move(path), {1, 2}, end, 3, {"C \"q\" \xc3\xa9", std::nullopt}};
  };
  tovri::TitleMemo memo;
  for (std::size_t i = 0; i < tovri::MAX_TITLE_MEMO_ENTRIES + 3; ++i)
    tovri::remember_title_memo_entry(memo, entry("/t/" + std::to_string(i), i));
  ASSERT_EQ(memo.transcripts.size(), tovri::MAX_TITLE_MEMO_ENTRIES);
  EXPECT_EQ(memo.transcripts.front().path, "/t/34");
  EXPECT_EQ(memo.transcripts.back().path, "/t/3");
  // The same path again replaces its entry and comes first; unchanged, it stays where it is.
  tovri::remember_title_memo_entry(memo, entry("/t/10", 99));
  EXPECT_EQ(memo.transcripts.front(), entry("/t/10", 99));
  EXPECT_EQ(std::count_if(memo.transcripts.begin(), memo.transcripts.end(),
                          [](auto& e) { return e.path == "/t/10"; }),
            1);
  const auto unchanged = memo;
  tovri::remember_title_memo_entry(memo, entry("/t/20", 20));
  EXPECT_EQ(memo, unchanged);
  EXPECT_EQ(tovri::parse_title_memo(tovri::title_memo_text(memo)), memo);

  // A text written by someone else: past the limit and repeated paths, the first ones count.
  json many = json::array();
  for (std::size_t i = 0; i < tovri::MAX_TITLE_MEMO_ENTRIES + 5; ++i)
    many.push_back(json::parse(
        tovri::title_memo_text({{entry("/p/" + std::to_string(i), i)}}))["transcripts"][0]);
  many.insert(many.begin(), many[1]);
  const auto parsed = tovri::parse_title_memo(json{{"transcripts", many}}.dump()).transcripts;
  ASSERT_EQ(parsed.size(), tovri::MAX_TITLE_MEMO_ENTRIES);
  EXPECT_EQ(parsed[0], entry("/p/1", 1));
  EXPECT_EQ(parsed[1], entry("/p/0", 0));
  EXPECT_EQ(parsed.back(), entry("/p/31", 31));
}

TEST(TitleMemo, WrittenOnlyWhenItChangesAndOwnerOnly) {
  Transcript t;
  t.write(ai("Gen") + FILLER);
  EXPECT_EQ(t.title(), "Gen");
#ifndef _WIN32
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(t.memo).permissions() & perms::all,
            perms::owner_read | perms::owner_write);
#endif
  // The same memo laid out otherwise shows whether it was written again.
  const std::string spaced = json::parse(read_file(t.memo)).dump(2);
  write_file(t.memo, spaced);
  EXPECT_EQ(t.title(), "Gen");
  EXPECT_EQ(read_file(t.memo), spaced);
  // A line still being written changes nothing that is remembered either.
  t.append(R"({"type":"custom-title")");
  EXPECT_EQ(t.title(), "Gen");
  EXPECT_EQ(read_file(t.memo), spaced);
  t.append(R"(,"customTitle":"Done"})"
           "\n");
  EXPECT_EQ(t.title(), "Done");
  EXPECT_NE(read_file(t.memo), spaced);
  // A memo that is a folder cannot be written: the title still comes, quietly.
  Transcript blocked;
  std::filesystem::create_directories(blocked.memo);
  blocked.write(ai("Still"));
  EXPECT_EQ(blocked.title(), "Still");
}

TEST(TitleMemo, TranscriptThatIsNoReadableFileHasNoTitle) {
  TempDir dir;
  const auto memo = dir.path / "title-memo.json";
  EXPECT_EQ(tovri::transcript_title(dir.path / "missing.jsonl", memo), std::nullopt);
  std::filesystem::create_directories(dir.path / "folder.jsonl");
  EXPECT_EQ(tovri::transcript_title(dir.path / "folder.jsonl", memo), std::nullopt);
  const auto big = dir.path / "big.jsonl";
  write_file(big, ai("Big"));
  EXPECT_EQ(tovri::transcript_title(big, memo), "Big");
  std::filesystem::resize_file(big, tovri::MAX_TRANSCRIPT_BYTES + 1);
  EXPECT_EQ(tovri::transcript_title(big, memo), std::nullopt);
}

TEST(TitleMemo, KeepsTheNewestSessionTitlesOnePerSession) {
  tovri::TitleMemo memo;
  for (std::size_t i = 0; i < tovri::MAX_TITLE_MEMO_SESSIONS + 2; ++i)
    tovri::remember_session_title(memo, {"s" + std::to_string(i), "T" + std::to_string(i)});
  ASSERT_EQ(memo.sessions.size(), tovri::MAX_TITLE_MEMO_SESSIONS);
  EXPECT_EQ(memo.sessions.front(), (tovri::SessionTitle{"s33", "T33"}));
  EXPECT_EQ(tovri::remembered_session_title(memo, "s1"), nullptr);  // the oldest dropped
  tovri::remember_session_title(memo, {"s5", "Renamed \"q\" \xc3\xa9"});
  EXPECT_EQ(memo.sessions.front(), (tovri::SessionTitle{"s5", "Renamed \"q\" \xc3\xa9"}));
  EXPECT_EQ(memo.sessions.size(), tovri::MAX_TITLE_MEMO_SESSIONS);
  EXPECT_EQ(tovri::parse_title_memo(tovri::title_memo_text(memo)), memo);
  // What cannot be stored only removes the older title.
  for (const tovri::SessionTitle& bad :
       {tovri::SessionTitle{"s6", std::string(tovri::MAX_TITLE_MEMO_TITLE_BYTES + 1, 'x')},
        tovri::SessionTitle{"s7", "\xff"}}) {
    tovri::remember_session_title(memo, bad);
    EXPECT_EQ(tovri::remembered_session_title(memo, bad.session), nullptr);
  }
  tovri::remember_session_title(memo,
                                {std::string(tovri::MAX_TITLE_MEMO_SESSION_BYTES + 1, 's'), "T"});
  tovri::remember_session_title(memo, {"", "T"});
  EXPECT_EQ(memo.sessions.size(), tovri::MAX_TITLE_MEMO_SESSIONS - 2);
  tovri::forget_session_title(memo, "s9");
  EXPECT_EQ(tovri::remembered_session_title(memo, "s9"), nullptr);
  // A memo of an older relay has no sessions; a bad session entry is left out alone.
  EXPECT_TRUE(tovri::parse_title_memo(R"({"transcripts":[]})").sessions.empty());
  EXPECT_EQ(
      tovri::parse_title_memo(
          R"({"sessions":[{"session":"a"},{"session":"b","title":"B"},{"session":"b","title":"Older"},7]})")
          .sessions,
      (std::vector<tovri::SessionTitle>{{"b", "B"}}));
}

// Claude Code sends a titled conversation's title with the prompt and the session's start only:
// the memo keeps it for the events that show a bubble.
TEST(TitleMemo, SessionTitleIsKeptForTheEventsThatComeWithoutIt) {
  Transcript t;
  t.write(ai("Gen") + FILLER);
  const auto payload = [&](const char* event, const char* session, json title = json()) {
    json p = {{"hook_event_name", event},
              {"session_id", session},
              {"transcript_path", tovri::path_to_utf8(t.path)}};
    if (!title.is_null()) p["session_title"] = title;
    return p;
  };
  struct Step {
    json payload;
    bool shown;
    std::optional<std::string> title;
  };
  const Step steps[] = {
      {payload("Stop", "A"), true, "Gen"},
      {payload("SessionStart", "A", "Named"), false, std::nullopt},
      {payload("Stop", "A"), true, "Named"},
      {payload("Stop", "B"), true, "Gen"},  // another conversation keeps its own
      {payload("UserPromptSubmit", "A", "Renamed"), false, std::nullopt},
      {payload("Notification", "A"), true, "Renamed"},
      {payload("Stop", "A", " "), true, "Renamed"},  // blank: as if not sent
      // A prompt without one: the user took the title away.
      {payload("UserPromptSubmit", "A", " "), false, std::nullopt},
      {payload("Stop", "A"), true, "Gen"},
      {payload("UserPromptSubmit", "A", "Again"), false, std::nullopt},
      {payload("UserPromptSubmit", "A"), false, std::nullopt},
      {payload("Stop", "A"), true, "Gen"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.payload.dump());
    EXPECT_EQ(tovri::remembered_title(step.payload, t.memo, step.shown), step.title);
  }
  // A title kept in the memo is told without the transcript's search.
  EXPECT_EQ(tovri::remembered_title(payload("UserPromptSubmit", "C", "Kept"), t.memo, false),
            std::nullopt);
  std::filesystem::remove(t.path);
  EXPECT_EQ(tovri::remembered_title(payload("Stop", "C"), t.memo, true), "Kept");
  EXPECT_EQ(tovri::remembered_title(payload("Stop", "B"), t.memo, true), std::nullopt);
}

// The relay reads and writes the memo beside the hook-port file, and only when a pet listens.
TEST(TitleMemo, RelayRemembersOnlyWhenAPetListens) {
  Transcript t;
  t.write(ai("Relayed"));
  const auto port_file = t.dir.path / "data" / "hook-port";
  const std::string input = json{{"transcript_path", tovri::path_to_utf8(t.path)}}.dump();
  std::uint16_t gone_port = 0;
  {
    auto gone = tovri::listen_loopback(1);
    ASSERT_TRUE(gone);
    gone_port = *tovri::local_port(*gone);
  }
  write_file(port_file, tovri::hook_port_text(gone_port, "0123456789abcdef"));
  tovri::relay_hook_event("claude", "stop", input, port_file);
  EXPECT_FALSE(std::filesystem::exists(tovri::title_memo_beside(port_file)));

  // A listener that never accepts still takes the connection.
  auto pet = tovri::listen_loopback(4);
  ASSERT_TRUE(pet);
  write_file(port_file, tovri::hook_port_text(*tovri::local_port(*pet), "0123456789abcdef"));
  tovri::relay_hook_event("claude", "stop", input, port_file);
  const auto memo = tovri::read_title_memo(tovri::title_memo_beside(port_file));
  ASSERT_EQ(memo.transcripts.size(), 1u);
  EXPECT_EQ(memo.transcripts[0].path, tovri::path_to_utf8(t.path));
  EXPECT_EQ(memo.transcripts[0].titles.generated, "Relayed");
}

}  // namespace
