#include <gtest/gtest.h>

#include "hook/hook_relay.hpp"
#include "hook/transcript_title.hpp"
#include "test_support.hpp"

using nlohmann::json;
using tovri::test::TempDir;
using tovri::test::write_file;

namespace {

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

TEST(TranscriptTitle, OnlyClaudeMessagesCarryATitle) {
  TempDir dir;
  auto path = dir.path / "t.jsonl";
  write_file(path, R"({"type":"ai-title","aiTitle":"Refactor"})"
                   "\n");
  json payload = {{"transcript_path", tovri::path_to_utf8(path)}};
  EXPECT_EQ((*tovri::hook_message_for("claude", "start", payload))["title"], "Refactor");
  EXPECT_TRUE((*tovri::hook_message_for("codex", "start", payload))["title"].is_null());
  payload["transcript_path"] = 12;
  EXPECT_TRUE((*tovri::hook_message_for("claude", "start", payload))["title"].is_null());
}

}  // namespace
