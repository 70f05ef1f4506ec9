#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "hook/hook_relay.hpp"
#include "hook/transcript_title.hpp"
#include "test_support.hpp"

using nlohmann::json;
using tovri::test::TempDir;
using tovri::test::write_file;

namespace {

// The same bytes read piece by piece, as a file is.
class ReadSource final : public tovri::ByteSource {
 public:
  explicit ReadSource(std::string_view text) : text_(text) {}
  std::uint64_t size() const override { return text_.size(); }
  bool read_at(std::uint64_t offset, char* out, std::size_t count) const override {
    return text_.read_at(offset, out, count);
  }

 private:
  tovri::TextSource text_;
};

std::optional<std::string> title_of(const std::string& transcript) {
  TempDir dir;
  auto path = dir.path / "t.jsonl";
  write_file(path, transcript);
  return tovri::transcript_title(path);
}

TEST(TranscriptTitle, Search) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      // The user's own title wins over the generated one, wherever they stand.
      {R"({"type":"custom-title","customTitle":"Mine"})"
       "\n"
       R"({"type":"ai-title","aiTitle":"Generated"})"
       "\n",
       "Mine"},
      {R"({"type":"ai-title","aiTitle":"Old"})"
       "\n"
       R"({"type":"ai-title","aiTitle":"New"})",
       "New"},
      // A blank newest custom title is not searched past: the generated title is taken.
      {R"({"type":"custom-title","customTitle":"Real"})"
       "\n"
       R"({"type":"custom-title","customTitle":"  \t"})"
       "\n"
       R"({"type":"ai-title","aiTitle":"Generated"})"
       "\n",
       "Generated"},
      {R"({"type":"custom-title","customTitle":"Real"})"
       "\n"
       R"({"type":"custom-title","customTitle":" "})"
       "\n",
       std::nullopt},
      // Broken lines with the marker are skipped.
      {R"({"type":"ai-title","aiTitle":"Good"})"
       "\n"
       R"({"type":"ai-title","aiTitle":"cut)"
       "\n",
       "Good"},
      {R"({"type":"ai-title","aiTitle":"Good"})"
       "\n"
       R"(["ai-title"])"
       "\n"
       R"({"type":"ai-title","aiTitle":7})"
       "\n",
       "Good"},
      {"{\"type\":\"ai-title\",\"aiTitle\":\"Windows\"}\r\n{\"x\":1}\r\n", "Windows"},
      // Not trimmed; the marker must be quoted.
      {R"({"type":"ai-title","aiTitle":"  spaced "})", "  spaced "},
      {R"({"type":"ai-titles","aiTitle":"no"})", std::nullopt},
      {"", std::nullopt},
      {"\n\n", std::nullopt},
      {"{\"type\":\"ai-title\",\"aiTitle\":\"bad \xff\"}", std::nullopt},
  };
  for (const auto& [transcript, title] : cases) {
    SCOPED_TRACE(transcript);
    EXPECT_EQ(title_of(transcript), title);
  }
}

TEST(TranscriptTitle, LastLineFieldSplitsLines) {
  EXPECT_EQ(tovri::last_json_line_field("{\"m\":\"a\"}\n{\"m\":\"b\"}", "\"m\"", "m"), "b");
  EXPECT_EQ(tovri::last_json_line_field("{\"m\":\"a\"}\n{\"m\":\"b\"}\n", "\"m\"", "m"), "b");
  EXPECT_EQ(tovri::last_json_line_field("{\"m\":\"a\"}\r\n\r\n", "\"m\"", "m"), "a");
  EXPECT_EQ(tovri::last_json_line_field("", "\"m\"", "m"), std::nullopt);
}

TEST(TranscriptTitle, MissingOrOversizedFileHasNoTitle) {
  TempDir dir;
  EXPECT_EQ(tovri::transcript_title(dir.path / "missing.jsonl"), std::nullopt);

  auto big = dir.path / "big.jsonl";
  std::string line = R"({"type":"ai-title","aiTitle":"Big"})"
                     "\n";
  write_file(big, line);
  EXPECT_EQ(tovri::transcript_title(big), "Big");
  // Grow it past 64 MiB without writing 64 MiB.
  std::filesystem::resize_file(big, tovri::MAX_TRANSCRIPT_BYTES + 1);
  EXPECT_EQ(tovri::transcript_title(big), std::nullopt);
}

TEST(TranscriptTitle, OnlyClaudeBubblesCarryATitle) {
  TempDir dir;
  auto path = dir.path / "t.jsonl";
  write_file(path, R"({"type":"ai-title","aiTitle":"Refactor"})"
                   "\n");
  json payload = {{"transcript_path", tovri::path_to_utf8(path)}};
  EXPECT_EQ((*tovri::hook_message_for("claude", "stop", payload))["title"], "Refactor");
  EXPECT_TRUE((*tovri::hook_message_for("codex", "stop", payload))["title"].is_null());
  // The dots and their end show no caption: those relays leave the transcript alone.
  for (const char* event : {"start", "end", "interrupt"}) {
    EXPECT_TRUE((*tovri::hook_message_for("claude", event, payload))["title"].is_null()) << event;
  }
  payload["transcript_path"] = 12;
  EXPECT_TRUE((*tovri::hook_message_for("claude", "stop", payload))["title"].is_null());
}

TEST(TranscriptTitle, ASessionTitleInThePayloadComesFirst) {
  TempDir dir;
  auto path = dir.path / "t.jsonl";
  write_file(path, R"({"type":"ai-title","aiTitle":"From the file"})"
                   "\n");
  const std::pair<json, std::string> cases[] = {
      {"Named by the user", "Named by the user"},
      {" \t", "From the file"},  // blank: as if not there
      {json(), "From the file"},
      {7, "From the file"},
  };
  for (const auto& [title, expected] : cases) {
    json payload = {{"transcript_path", tovri::path_to_utf8(path)}, {"session_title", title}};
    EXPECT_EQ((*tovri::hook_message_for("claude", "permission", payload))["title"], expected)
        << title.dump();
  }
  json missing_transcript = {{"transcript_path", "/nowhere/t.jsonl"}, {"session_title", "Mine"}};
  EXPECT_EQ((*tovri::hook_message_for("claude", "stop", missing_transcript))["title"], "Mine");
}

// The same search over blocks of every size, so each marker and line end also falls across a
// block's edge.
TEST(TranscriptTitle, SearchAcrossBlocks) {
  const std::string filler = R"({"type":"user","message":{"content":"ls -la; echo \"done\""}})";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {filler + "\n" + R"({"type":"ai-title","aiTitle":"Old"})" + "\n" + filler + "\n" +
           R"({"type":"custom-title","customTitle":"Mine"})" + "\n" + filler + "\n" +
           R"({"type":"ai-title","aiTitle":"New"})",
       "Mine"},
      // The marker as a plain value of another line is no title line: the older one counts.
      {R"({"type":"ai-title","aiTitle":"Real"})"
       "\n"
       R"({"type":"user","text":"ai-title","tags":["ai-title","custom-title"]})"
       "\n" +
           filler + "\n",
       "Real"},
      // One line that holds both markers serves both searches.
      {R"({"type":"ai-title","aiTitle":"Older"})"
       "\n"
       R"({"type":"ai-title","aiTitle":"Both","note":"custom-title"})"
       "\n",
       "Both"},
      {R"({"type":"custom-title","customTitle":"Named","aiTitle":"x","k":"ai-title"})", "Named"},
      // A title line that is not JSON, or not UTF-8, gives way to the next older one.
      {R"({"type":"custom-title","customTitle":"Kept"})"
       "\n"
       R"({"type":"custom-title","customTitle":"Cut)"
       "\n"
       "{\"type\":\"custom-title\",\"customTitle\":\"Bad \xc3\x28\"}\n",
       "Kept"},
      // Bytes that are not UTF-8 on lines that are never parsed do not matter.
      {"\xff\xfe garbage\n{\"type\":\"ai-title\",\"aiTitle\":\"Found\"}\n\xc0\n", "Found"},
      // CRLF line ends, and no line feed at the end.
      {"{\"type\":\"ai-title\",\"aiTitle\":\"A\"}\r\n" + filler + "\r\n" +
           "{\"type\":\"custom-title\",\"customTitle\":\"C\"}\r\n" + filler,
       "C"},
      {"{\"type\":\"ai-title\",\"aiTitle\":\"Last\"}", "Last"},
      {"{\"type\":\"ai-title\",\"aiTitle\":\"Ends\"}\r", "Ends"},
      {filler + "\n" + filler + "\n", std::nullopt},
      // A blank custom title after a generated one: the generated one.
      {R"({"type":"ai-title","aiTitle":"Gen"})"
       "\n"
       R"({"type":"custom-title","customTitle":"Real"})"
       "\n"
       R"({"type":"custom-title","customTitle":" "})"
       "\n",
       "Gen"},
  };
  for (const auto& [transcript, title] : cases) {
    for (std::size_t block : {1u, 2u, 5u, 13u, 64u, 100000u}) {
      SCOPED_TRACE(transcript + " in blocks of " + std::to_string(block));
      EXPECT_EQ(tovri::transcript_title_in(tovri::TextSource(transcript), block), title);
      EXPECT_EQ(tovri::transcript_title_in(ReadSource(transcript), block), title);
    }
  }
}

TEST(TranscriptTitle, TitleLineLongerThanABlock) {
  const std::string pad(200000, 'p');
  // The marker at the start of a long line, and at its end.
  for (const std::string& line :
       {R"({"type":"ai-title","pad":")" + pad + R"(","aiTitle":"Long"})",
        R"({"pad":")" + pad + R"(","aiTitle":"Long","type":"ai-title"})"}) {
    const std::string transcript = R"({"type":"ai-title","aiTitle":"Short"})"
                                   "\n" +
                                   line + "\n" + R"({"x":")" + pad + "\"}\n";
    for (std::size_t block : {std::size_t{1000}, tovri::MARKED_LINE_BLOCK_BYTES}) {
      SCOPED_TRACE(block);
      EXPECT_EQ(tovri::transcript_title_in(tovri::TextSource(transcript), block), "Long");
      EXPECT_EQ(tovri::transcript_title_in(ReadSource(transcript), block), "Long");
    }
  }
}

TEST(TranscriptTitle, TranscriptThatIsNoReadableFileHasNoTitle) {
  TempDir dir;
  std::filesystem::create_directories(dir.path / "folder.jsonl");
  EXPECT_EQ(tovri::transcript_title(dir.path / "folder.jsonl"), std::nullopt);
  const auto path = dir.path / "t.jsonl";
  write_file(path, R"({"type":"ai-title","aiTitle":"Shut"})");
#ifndef _WIN32
  std::filesystem::permissions(path, std::filesystem::perms::none);
  // Root reads it anyway.
  if (::geteuid() != 0) EXPECT_EQ(tovri::transcript_title(path), std::nullopt);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  std::filesystem::create_symlink(path, dir.path / "link.jsonl");
  EXPECT_EQ(tovri::transcript_title(dir.path / "link.jsonl"), "Shut");
  std::filesystem::create_symlink(dir.path / "gone", dir.path / "dangling.jsonl");
  EXPECT_EQ(tovri::transcript_title(dir.path / "dangling.jsonl"), std::nullopt);
#endif
  // Exactly at the limit is still read; the title line is at its end.
  const auto at_limit = dir.path / "limit.jsonl";
  const std::string last = "\n{\"type\":\"ai-title\",\"aiTitle\":\"Edge\"}";
  {
    std::ofstream out(at_limit, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(tovri::MAX_TRANSCRIPT_BYTES - last.size()));
    out << last;
  }
  EXPECT_EQ(std::filesystem::file_size(at_limit), tovri::MAX_TRANSCRIPT_BYTES);
  EXPECT_EQ(tovri::transcript_title(at_limit), "Edge");
}

}  // namespace
