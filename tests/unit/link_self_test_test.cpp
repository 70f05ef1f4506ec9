// The link self-test, run in this process: its guard, its sample and its pass.
#include <gtest/gtest.h>

#include "agents/link_self_test.hpp"
#include "json/json_value.hpp"
#include "platform/environment.hpp"
#include "platform/folders.hpp"
#include "platform/path_lossy.hpp"
#include "platform/path_text.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

TEST(LinkSelfTest, SampleIsInTheWritersLayout) {
  EXPECT_EQ(tovri::SAMPLE_SETTINGS.size(), 366u);
  auto parsed = tovri::parse_document(tovri::SAMPLE_SETTINGS);
  ASSERT_TRUE(parsed.ok());
  const auto& doc = parsed.value();
  std::string written;
  tovri::write_value_pretty(written, doc, 0);
  EXPECT_EQ(written + "\n", tovri::SAMPLE_SETTINGS);
  std::vector<std::string> keys;
  for (const auto& m : doc.members) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"model", "permissions", "hooks", "cleanupPeriodDays",
                                            "env"}));
  EXPECT_EQ(tovri::object_get(doc, "cleanupPeriodDays")->text, "1e2");
  EXPECT_EQ(tovri::object_get(*tovri::object_get(doc, "env"), "A")->text,
            "첫줄\n둘째 \"따옴\" \x01 \xF0\x9F\x98\x80");
}

TEST(LinkSelfTest, GuardAcceptsOnlyFoldersInsideTheTemporaryFolder) {
  const std::pair<const char*, bool> linux_temp[] = {
      {"/tmp/tovri-x", true},
      {"/tmp/a/b/", true},
      {"/private/tmp/x", true},
      {"/var/tmp2/x", true},  // inside the system's temporary folder
      {"", false},
      {"/tmp", false},
      {"/tmp/", false},
      {"/tmp//./", false},
      {"/tmp/../home/u", false},
      {"/tmp/a/../../etc", false},
      {"/tmpx/a", false},
      {"/home/u/Documents", false},
      {"tmp/x", false},
      {"/var/tmp2", false},
      {"/var/tmp2x/a", false},
      {"/TMP/x", false},
  };
  for (const auto& [folder, accepted] : linux_temp) {
    EXPECT_EQ(tovri::link_test_folder_accepted(folder, "/var/tmp2"), accepted) << folder;
  }
  const std::pair<const char*, bool> windows_temp[] = {
      {"C:\\Users\\u\\AppData\\Local\\Temp\\tovri", true},
      {"C:\\Users\\u\\AppData\\Local\\Temp\\", false},
      {"C:\\Users\\u\\AppData\\Local\\Temp\\..\\x", false},
      {"C:\\Users\\u\\AppData\\Local\\Temp\\a\\..", false},
      {"c:\\users\\u\\appdata\\local\\temp\\tovri", false},  // byte for byte
      {"C:\\Users\\u\\Documents", false},
  };
  for (const auto& [folder, accepted] : windows_temp) {
    EXPECT_EQ(tovri::link_test_folder_accepted(folder, "C:\\Users\\u\\AppData\\Local\\Temp\\"),
              accepted)
        << folder;
  }
  // A temporary folder that is the root gives no prefix of its own.
  EXPECT_FALSE(tovri::link_test_folder_accepted("/home/u", "/"));
}

TEST(LinkSelfTest, PassesTwiceOnTheSameFolder) {
  tovri::test::ScopedEnv keep("TOVRI_AGENT_HOME", nullptr);  // restored afterwards
  tovri::test::TempDir dir;
  const std::string folder = tovri::path_to_utf8(dir.path / "new-folder");
  for (int run = 0; run < 2; ++run) {
    testing::internal::CaptureStdout();
    const int code = tovri::agent_link_test(folder);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << "run " << run << "\n" << out;
    EXPECT_TRUE(out.starts_with("── Claude Code 연결 뒤\n")) << out;
    EXPECT_TRUE(out.ends_with("\n통과: 두 번 연결해도 한 벌, 끊으면 원본과 같다\n")) << out;
    EXPECT_NE(out.find("── Codex 연결 뒤\n{\n  \"hooks\": {\n"), std::string::npos) << out;
    EXPECT_EQ(tovri::test::read_file(dir.path / "new-folder/.claude/settings.json"),
              tovri::SAMPLE_SETTINGS);
    EXPECT_EQ(tovri::test::read_file(dir.path / "new-folder/.claude/settings.json.tovri-backup"),
              tovri::SAMPLE_SETTINGS);
    EXPECT_FALSE(fs::exists(dir.path / "new-folder/.codex/hooks.json"));
    EXPECT_TRUE(fs::is_directory(dir.path / "new-folder/.codex"));
  }
}

TEST(LinkSelfTest, RefusesBeforeTouchingAnything) {
  tovri::test::ScopedEnv keep("TOVRI_AGENT_HOME", "unchanged");
  tovri::test::TempDir dir;
  const fs::path marker = dir.path / "keep.txt";
  tovri::test::write_file(marker, "x");
  // The temporary folder itself, and a way out of it.
  const std::string temp = tovri::path_to_utf8_lossy(tovri::temp_dir());
  for (const std::string folder :
       {std::string(), temp, tovri::path_to_utf8(dir.path / ".." / "..")}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(tovri::agent_link_test(folder), 1) << folder;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "임시 폴더만 쓴다: " + folder + "\n");
  }
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(tovri::env_var("TOVRI_AGENT_HOME"), "unchanged");
}

}  // namespace
