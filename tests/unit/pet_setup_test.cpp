#include <gtest/gtest.h>

#include "agents/agent_files.hpp"
#include "agents/agents.hpp"
#include "agents/hook_linking.hpp"
#include "host/pet_setup.hpp"
#include "json/json_value.hpp"
#include "memory_shell.hpp"
#include "test_support.hpp"

using tovri::test::MemoryShell;
using tovri::test::read_file;
using tovri::test::ScopedEnv;
using tovri::test::TempDir;
using tovri::test::write_file;

namespace {

TEST(PetSetup, RelinkMovedHooks) {
  TempDir home;
  ScopedEnv env("TOVRI_AGENT_HOME", tovri::path_to_utf8(home.path).c_str());
  const auto& claude = tovri::AGENTS[0];
  const auto& codex = tovri::AGENTS[1];
  const auto claude_file = home.path / ".claude" / "settings.json";
  const auto codex_file = home.path / ".codex" / "hooks.json";

  // Linked from another folder: moved to this executable, without a second backup.
  ASSERT_TRUE(tovri::link_agent_hooks(claude, "/old/place/tovri").ok());
  const std::string backup_before = read_file(home.path / ".claude" / "settings.json.tovri-backup");
  // Linked with this executable already: left as it is.
  ASSERT_TRUE(tovri::link_agent_hooks(codex).ok());
  const std::string codex_before = read_file(codex_file);

  tovri::relink_moved_hooks();
  const std::string claude_after = read_file(claude_file);
  EXPECT_EQ(claude_after.find("/old/place/tovri"), std::string::npos);
  std::string exe_in_json;  // backslashes stand doubled inside a JSON string
  for (char c : tovri::current_exe_text())
    exe_in_json += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(claude_after.find(exe_in_json), std::string::npos);
  EXPECT_EQ(read_file(home.path / ".claude" / "settings.json.tovri-backup"), backup_before);
  EXPECT_EQ(read_file(codex_file), codex_before);

  // Files that do not mention the hook, or cannot be read as text, are not touched.
  const std::string foreign = "{\"hooks\": {\"Stop\": []}}\n";
  write_file(claude_file, foreign);
  const std::string not_utf8 = "{\"x\": \"--tovri-hook codex start /old \xff\"}";
  write_file(codex_file, not_utf8);
  tovri::relink_moved_hooks();
  EXPECT_EQ(read_file(claude_file), foreign);
  EXPECT_EQ(read_file(codex_file), not_utf8);
}

TEST(PetSetup, RelinkBringsAnOlderTableUpToDate) {
  TempDir home;
  ScopedEnv env("TOVRI_AGENT_HOME", tovri::path_to_utf8(home.path).c_str());
  const auto codex_file = home.path / ".codex" / "hooks.json";
  // This executable, but only the events an older pet linked.
  std::string command;  // a JSON string: a Windows path has backslashes
  tovri::write_json_string(command, tovri::current_exe_text() + " --tovri-hook codex stop");
  write_file(codex_file,
             "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": \"command\", \"command\": " +
                 command + "}]}]}}\n");
  tovri::relink_moved_hooks();
  const std::string after = read_file(codex_file);
  EXPECT_NE(after.find("--tovri-hook codex model"), std::string::npos) << after;
  EXPECT_NE(after.find("--tovri-hook codex end"), std::string::npos) << after;
  // Up to date now: the next start leaves it alone.
  tovri::relink_moved_hooks();
  EXPECT_EQ(read_file(codex_file), after);
}

TEST(PetSetup, SetupStartsTheListenerAndSecondStartRaisesReopen) {
  TempDir data, home;
  ScopedEnv xdg("XDG_DATA_HOME", tovri::path_to_utf8(data.path).c_str());
  ScopedEnv agents("TOVRI_AGENT_HOME", tovri::path_to_utf8(home.path).c_str());
  MemoryShell shell;
  tovri::WindowSpec pet;
  pet.label = "pet";
  ASSERT_TRUE(shell.ops->build_window(pet).ok());

  tovri::DesktopServices desktop;
  std::atomic<bool> started{false};
  desktop.follow_cursor = [&started](tovri::AppHandle) { started = true; };
  tovri::setup_app(shell.handle(), desktop);
  EXPECT_FALSE(shell.windows.at("pet").focusable);
#ifndef _WIN32
  EXPECT_TRUE(std::filesystem::exists(data.path / "com.vandelcraftery.tovri" / "hook-port"));
#endif
  EXPECT_TRUE(tovri::test::wait_until([&] { return started.load(); }, std::chrono::seconds(5)));

  tovri::on_second_instance(shell.handle(), {"tovri", "--unknown"}, "/somewhere");
  ASSERT_EQ(shell.events.size(), 1u);
  EXPECT_EQ(shell.events[0].label, "pet");
  EXPECT_EQ(shell.events[0].event, "reopen");
  EXPECT_TRUE(shell.events[0].payload.is_null());

  // Without a pet window, setup still runs the rest.
  MemoryShell bare;
  started = false;
  tovri::setup_app(bare.handle(), desktop);
  EXPECT_TRUE(tovri::test::wait_until([&] { return started.load(); }, std::chrono::seconds(5)));
}

}  // namespace
