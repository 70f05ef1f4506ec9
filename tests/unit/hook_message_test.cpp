#include <gtest/gtest.h>

#include "hook/hook_message.hpp"
#include "hook/hook_relay.hpp"

using nlohmann::json;

namespace {

TEST(HookMessage, ProjectByWindowsFileNameRule) {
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
  EXPECT_EQ(tovri::hook_message_line(*m),
            "{\"agent\":\"claude\",\"detail\":null,\"project\":\"pet\",\"session\":\"C:"
            "\\\\w\\\\pet\\\\\","
            "\"signal\":\"start\",\"title\":null}\n");
  auto none = tovri::hook_message_for("codex", "start", json::parse("{}"));
  ASSERT_TRUE(none);
  EXPECT_EQ(tovri::hook_message_line(*none),
            "{\"agent\":\"codex\",\"detail\":null,\"project\":null,\"session\":\"\",\"signal\":"
            "\"start\",\"title\":null}\n");
}

TEST(HookMessage, WireBytesEscapeExactlyTheControlCharacters) {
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
  EXPECT_FALSE(tovri::hook_message_line(m).has_value());
}

TEST(HookMessage, PayloadParsing) {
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
