/*
 * Checks how hook payloads become the message line sent to the listener: the project taken from a
 * working folder path, the session with its fallback, payload parsing, the JSON escaping of the
 * bytes on the wire, and the bounds put on oversized fields. hook_message_for and
 * build_hook_message build a json message, and hook_message_line serializes it with a trailing
 * line feed or gives nothing. The bound functions are also tested on their own.
 */
#include <gtest/gtest.h>

#include "hook/hook_field_bounds.hpp"
#include "hook/hook_message.hpp"
#include "hook/hook_relay.hpp"

using nlohmann::json;

namespace {

TEST(HookMessage, ProjectByWindowsFileNameRule) {
  // The project is the last path component, and either slash separates components; trailing
  // separators and "." are skipped, while a root, a bare drive, a share root or a path ending in
  // ".." gives no project.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/home/me/work/tovri", "tovri"},
      {"/home/me/work/tovri/", "tovri"},
      {"/home/me/work/tovri//", "tovri"},
      {"C:\\Users\\me\\pet\\", "pet"},
      {"C:\\Users\\me/pet", "pet"},
      {"C:\\", std::nullopt},
      {"C:", std::nullopt},
      {"C:pet", "pet"},
      {"\\\\server\\share", std::nullopt},
      {"\\\\server\\share\\", std::nullopt},
      {"\\\\server\\share\\dir", "dir"},
      {"//server/share/dir/", "dir"},
      {"\\\\?\\C:\\work", "work"},
      {"\\\\?\\UNC\\server\\share", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"/work/..", std::nullopt},
      {"/work/../x", "x"},
      {"/work/.", "work"},
      {"./work/./", "work"},
      {"relative", "relative"},
      {"/home/me/프로젝트", "프로젝트"},
  };
  for (const auto& [cwd, project] : cases) {
    SCOPED_TRACE(cwd);
    EXPECT_EQ(tovri::project_name(cwd), project);
  }
}

TEST(HookMessage, SessionFallsBackToWorkingFolder) {
  // A non-empty string session_id wins; otherwise cwd is used, so a non-string id with an empty
  // cwd, a missing cwd or a null payload all give an empty session.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"session_id":"abc","cwd":"/w"})", "abc"},
      {R"({"session_id":"","cwd":"C:\\w\\pet\\"})", "C:\\w\\pet\\"},
      {R"({"session_id":3,"cwd":""})", ""},
      {R"({"cwd":"/w"})", "/w"},
      {R"({})", ""},
      {"null", ""},
  };
  for (auto [payload, session] : cases) {
    SCOPED_TRACE(payload);
    EXPECT_EQ(tovri::session_of(json::parse(payload)), session);
  }
}

TEST(HookMessage, EmptySessionIdTakesTheFolderAndItsName) {
  auto m = tovri::hook_message_for("claude", "start",
                                   json::parse(R"({"session_id":"","cwd":"C:\\w\\pet\\"})"));
  ASSERT_TRUE(m);
  // Keys come out in sorted order, and the session's backslashes are doubled by JSON escaping.
  EXPECT_EQ(tovri::hook_message_line(*m),
            "{\"agent\":\"claude\",\"detail\":null,\"project\":\"pet\",\"session\":\"C:"
            "\\\\w\\\\pet\\\\\","
            "\"signal\":\"start\",\"title\":null}\n");
  auto none = tovri::hook_message_for("codex", "start", json::parse("{}"));
  ASSERT_TRUE(none);
  // With no cwd the project is null, while the session is an empty string.
  EXPECT_EQ(tovri::hook_message_line(*none),
            "{\"agent\":\"codex\",\"detail\":null,\"project\":null,\"session\":\"\",\"signal\":"
            "\"start\",\"title\":null}\n");
}

TEST(HookMessage, WireBytesEscapeExactlyTheControlCharacters) {
  // Only quote, backslash and bytes below 0x20 are escaped, using the short forms where JSON has
  // them; the slash and 0x7f pass through raw.
  tovri::PetSignal signal{"error", std::string("q\"b\\s/\x01\x1f\x7f\b\t\n\f\r")};
  json payload = {{"session_id", "세션 é ✓ 😀"}, {"cwd", "/p/名前"}};
  auto m = tovri::build_hook_message("claude", signal, payload, std::string("line1\nline2"));
  m["token"] = "0123456789abcdef";
  EXPECT_EQ(tovri::hook_message_line(m),
            "{\"agent\":\"claude\",\"detail\":\"q\\\"b\\\\s/\\u0001\\u001f\x7f\\b\\t\\n\\f\\r\","
            "\"project\":\"名前\",\"session\":\"세션 é ✓ 😀\",\"signal\":\"error\","
            "\"title\":\"line1\\nline2\",\"token\":\"0123456789abcdef\"}\n");
}

TEST(HookMessage, AgentIdThatIsNotUtf8SendsNothing) {
  auto m = tovri::build_hook_message("\xff", {"start", std::nullopt}, nullptr, std::nullopt);
  // An agent id that is not valid UTF-8 makes serialization give no line at all.
  EXPECT_FALSE(tovri::hook_message_line(m).has_value());
}

TEST(HookMessage, PayloadParsing) {
  // Empty, cut, doubled or invalid UTF-8 text parses to null, while white space around one value
  // is allowed.
  EXPECT_TRUE(tovri::hook_payload("").is_null());
  EXPECT_TRUE(tovri::hook_payload("{").is_null());
  EXPECT_TRUE(tovri::hook_payload("{} {}").is_null());
  EXPECT_TRUE(tovri::hook_payload("{\"a\":\"\xff\"}").is_null());
  EXPECT_TRUE(tovri::hook_payload(" \r\n\t{\"a\":1}\n").is_object());
  EXPECT_TRUE(tovri::hook_payload("[1]").is_array());
  // Payloads that are not objects act as null.
  auto m = tovri::hook_message_for("claude", "stop", tovri::hook_payload("[\"Why?\"]"));
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["signal"], "done");
  EXPECT_EQ((*m)["session"], "");
}

}  // namespace

TEST(HookMessage, HugeFieldsAreBoundedSoTheMessageFits) {
  const std::string huge(70 * 1024, 'x');
  const std::string controls(70 * 1024, '\x01');  // six bytes each once escaped
  tovri::PetSignal signal{"error", controls};
  json payload = {{"session_id", huge}, {"cwd", "/w/" + huge}};
  // An agent id of 128 KiB, and a title of 1 MiB after two leading spaces.
  auto m = tovri::build_hook_message(std::string(128 * 1024, 'a'), signal, payload,
                                     "  " + std::string(1024 * 1024, 't'));
  m["token"] = "0123456789abcdef";
  auto line = tovri::hook_message_line(m);
  ASSERT_TRUE(line);
  // Everything together stays below 8 KiB.
  EXPECT_LT(line->size(), 8u * 1024);
  // Shown texts keep 199 characters and then an ellipsis, and the title's leading spaces are gone
  // first.
  EXPECT_EQ(m["title"], std::string(199, 't') + "\u2026");
  EXPECT_EQ(m["project"], std::string(199, 'x') + "\u2026");
  // The detail also stops at 199 characters plus the three-byte ellipsis, so 70 KiB of control
  // bytes cannot grow sixfold on the wire.
  EXPECT_EQ(m["detail"].get<std::string>().size(), 199u + 3);
  // The agent id is cut at 64 bytes, with no ellipsis.
  EXPECT_EQ(m["agent"], std::string(64, 'a'));
  // A long session keeps its start and a digest of the whole, so two long ones stay apart.
  const std::string session = m["session"];
  // 64 bytes of the start, a #, then 16 characters of digest: 81 in all.
  EXPECT_EQ(session.substr(0, 65), std::string(64, 'x') + "#");
  EXPECT_EQ(session.size(), 64u + 1 + 16);
  // One byte changed past the cut changes the digest, and the same input gives the same result
  // again.
  EXPECT_NE(tovri::bounded_session(huge + "y"), session);
  EXPECT_EQ(tovri::bounded_session(huge), session);
}

TEST(HookMessage, BoundsCutWholeCharactersAndKeepShortTexts) {
  EXPECT_EQ(tovri::bounded_shown_text("짧은 제목"), "짧은 제목");
  std::string long_korean;
  // 300 characters of three bytes each come out as 199 of them, so the cut counts characters, not
  // bytes.
  for (int i = 0; i < 300; ++i) long_korean += "가";
  std::string expected;
  for (int i = 0; i < 199; ++i) expected += "가";
  EXPECT_EQ(tovri::bounded_shown_text(long_korean), expected + "\u2026");
  // Exactly 200 characters is short enough to keep whole.
  EXPECT_EQ(tovri::bounded_shown_text(std::string(200, 'z')), std::string(200, 'z'));
  const std::string session = std::string(63, 's') + "가" + std::string(300, 's');
  // When the 64-byte cut would split a three-byte character, only the 63 bytes before it are kept,
  // then the #.
  EXPECT_EQ(tovri::bounded_session(session).substr(0, 64), std::string(63, 's') + "#");
}
