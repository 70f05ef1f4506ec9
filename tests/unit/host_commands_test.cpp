/*
 * Drives host commands through invoke_handler with an in-memory shell and stubbed desktop
 * services, checking names, argument errors and answers. Host wires each desktop callback to a
 * fixed value or a counter, then runs one command followed by the shell's queued tasks. ScopedEnv
 * points the agent-hook and debug-file commands at temporary folders, and the tests check both the
 * answers and the files left on disk.
 */
#include <gtest/gtest.h>

#include "host/host_commands.hpp"
#include "host/pointer_feed.hpp"
#include "memory_shell.hpp"
#include "test_support.hpp"

using tovri::Json;
using tovri::test::MemoryShell;
using tovri::test::RecordedCall;
using tovri::test::ScopedEnv;
using tovri::test::TempDir;

namespace {

struct Host {
  MemoryShell shell;
  tovri::DesktopServices desktop;
  // Count how often the key callbacks ran, so a test can see that a command reached them.
  int keys_started = 0, keys_stopped = 0;

  Host() {
    desktop.idle_seconds = [] { return 12.5; };
    desktop.fullscreen_active = [] { return true; };
    desktop.app_replaceable = [] { return false; };
    desktop.front_windows = [] {
      return nlohmann::ordered_json::array({{{"x", 1.0}, {"y", 2.0}, {"w", 300.0}, {"h", 200.0}}});
    };
    desktop.start_keys = [this](const tovri::AppHandle&) { ++keys_started; };
    desktop.stop_keys = [this] { ++keys_stopped; };
  }

  // Runs the command; the call's answer, with tasks run.
  RecordedCall run(const std::string& name, Json args = Json::object(), bool* handled = nullptr) {
    RecordedCall c(name, std::move(args));
    // handled says whether invoke_handler knew the name; the answer itself is checked on the
    // record.
    bool h = tovri::invoke_handler(c.call, shell.handle(), desktop);
    if (handled) *handled = h;
    // Queued tasks run before the record is returned, so an answer given from a task is already in
    // it.
    shell.run_tasks();
    return c;
  }
};

TEST(HostCommands, NamesMatchExactly) {
  Host host;
  // Each name differs from a real one only by case, spacing, a dash or a suffix; none is handled,
  // none is answered, and none quits.
  for (const char* name :
       {"Quit", "quit ", " quit", "agents-status", "AGENTS_STATUS", "", "open_play2"}) {
    bool handled = true;
    auto c = host.run(name, Json::object(), &handled);
    EXPECT_FALSE(handled) << name;
    EXPECT_FALSE(c.answered()) << name;
  }
  EXPECT_FALSE(host.shell.exit_code.has_value());
}

TEST(HostCommands, ConstantAndDesktopAnswers) {
  Host host;
  const std::pair<const char*, const char*> cases[] = {
      {"screen_off", "false"},
      {"key_permission", "true"},
      {"request_key_permission", "null"},
#ifdef _WIN32
      {"platform_name", "\"windows\""},
#else
      {"platform_name", "\"linux\""},
#endif
      {"idle_seconds", "12.5"},
      {"fullscreen_active", "true"},
      {"app_replaceable", "false"},
      {"front_windows", R"([{"x":1.0,"y":2.0,"w":300.0,"h":200.0}])"},
      {"start_keys", "true"},
      {"stop_keys", "null"},
  };
  for (auto [name, result] : cases) {
    // Extra arguments are ignored; the desktop answers come from the stubs set up in Host.
    EXPECT_TRUE(host.run(name, {{"ignored", 1}}).resolved_with(result)) << name;
  }
  EXPECT_EQ(host.keys_started, 1);
  EXPECT_EQ(host.keys_stopped, 1);

  // quit answers null and sets the shell's exit code to 0.
  EXPECT_TRUE(host.run("quit").resolved_with("null"));
  EXPECT_EQ(host.shell.exit_code, 0);
}

TEST(HostCommands, DebugEnabledFollowsTheVariable) {
  Host host;
  {
    ScopedEnv env("TOVRI_DEBUG_DIR", nullptr);
    EXPECT_TRUE(host.run("debug_enabled").resolved_with("false"));
  }
  {
    // An empty value turns debug on; only an unset variable turns it off.
    ScopedEnv env("TOVRI_DEBUG_DIR", "");
    EXPECT_TRUE(host.run("debug_enabled").resolved_with("true"));
  }
}

TEST(HostCommands, AgentLinkArgumentsAndUnknownAgents) {
  Host host;
  TempDir home;
  ScopedEnv env("TOVRI_AGENT_HOME", tovri::path_to_utf8(home.path).c_str());
  for (const char* command : {"agent_link", "agent_unlink"}) {
    // Ids match exactly and only in lowercase, and an unknown id is refused with the same message.
    for (const char* id : {"Claude", "", "claude ", "gemini"}) {
      EXPECT_TRUE(host.run(command, {{"id", id}}).rejected_with("모르는 도구")) << command << id;
    }
    // A missing, non-string or null id, or a key with different case, fails with text naming both
    // the id argument and the command.
    for (Json args :
         {Json::object(), Json{{"id", 1}}, Json{{"id", nullptr}}, Json{{"ID", "claude"}}}) {
      auto c = host.run(command, args);
      ASSERT_TRUE(c.answered());
      EXPECT_FALSE(c.answer->ok);
      EXPECT_NE(c.answer->text.find("`id`"), std::string::npos) << c.answer->text;
      EXPECT_NE(c.answer->text.find(command), std::string::npos) << c.answer->text;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(home.path));  // no file read or written

  // Linking writes a hooks file that runs the hook with the agent id and start event; unlinking
  // removes that file.
  EXPECT_TRUE(host.run("agent_link", {{"id", "codex"}}).resolved_with("null"));
  EXPECT_NE(
      tovri::test::read_file(home.path / ".codex" / "hooks.json").find("--tovri-hook codex start"),
      std::string::npos);
  EXPECT_TRUE(host.run("agent_unlink", {{"id", "codex"}}).resolved_with("null"));
  EXPECT_FALSE(std::filesystem::exists(home.path / ".codex" / "hooks.json"));
}

TEST(HostCommands, CursorQuietSetsTheFeedsRegion) {
  Host host;
  EXPECT_TRUE(
      host.run("cursor_quiet", {{"at", {1, 2}}, {"rect", {0, 0, 10, 10}}}).resolved_with("null"));
  ASSERT_TRUE(tovri::cursor_quiet());
  EXPECT_EQ(tovri::cursor_quiet()->bottom, 10);
  // A two-number rect is refused with text naming the command, and the region set before stays.
  auto refused = host.run("cursor_quiet", {{"rect", {0, 0}}});
  ASSERT_TRUE(refused.answered());
  EXPECT_FALSE(refused.answer->ok);
  EXPECT_NE(refused.answer->text.find("`cursor_quiet`"), std::string::npos) << refused.answer->text;
  EXPECT_TRUE(tovri::cursor_quiet());  // a bad call changes nothing
  // A null rect clears the region.
  EXPECT_TRUE(host.run("cursor_quiet", {{"rect", nullptr}}).resolved_with("null"));
  EXPECT_FALSE(tovri::cursor_quiet());
}

TEST(HostCommands, AgentsStatus) {
  Host host;
  TempDir home;
  ScopedEnv env("TOVRI_AGENT_HOME", tovri::path_to_utf8(home.path).c_str());
  // Only one agent's folder exists, so that agent is installed and the other is not; neither is
  // linked yet.
  std::filesystem::create_directories(home.path / ".claude");
  EXPECT_TRUE(
      host.run("agents_status")
          .resolved_with(
              R"([{"id":"claude","name":"Claude Code","installed":true,"linked":false,"file":"~/.claude/settings.json"},)"
              R"({"id":"codex","name":"Codex","installed":false,"linked":false,"file":"~/.codex/hooks.json"}])"));
  // Any settings text holding the hook command for that agent counts as linked, even as a plain
  // value.
  tovri::test::write_file(home.path / ".claude" / "settings.json",
                          R"({"x": "--tovri-hook claude start"})");
  EXPECT_EQ(tovri::agents_status()[0]["linked"], true);
}

TEST(HostCommands, DebugWriteContent) {
  // Only the exact lowercase data:image/png;base64, prefix is decoded, and anything else is
  // written as given. Characters outside the standard base64 alphabet, such as spaces, line
  // breaks, - and _, are skipped, and a single leftover character yields nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"data:image/png;base64,YWJj", "abc"},
      {"data:image/png;base64,YW Jj", "abc"},
      {"data:image/png;base64,YWI=", "ab"},
      {"data:image/png;base64,Y", ""},
      {"data:image/png;base64,", ""},
      {"data:image/png;base64,Y-W_J\r\nj", "abc"},
      {"data:image/png;base64,+/+/", "\xfb\xff\xbf"},
      {"data:image/png;base64", "data:image/png;base64"},
      {"DATA:IMAGE/PNG;BASE64,YWJj", "DATA:IMAGE/PNG;BASE64,YWJj"},
      {"data:image/jpeg;base64,YWJj", "data:image/jpeg;base64,YWJj"},
      {"{\"a\": \"é\"}", "{\"a\": \"é\"}"},
  };
  for (const auto& [data, content] : cases) EXPECT_EQ(tovri::debug_content(data), content) << data;
}

TEST(HostCommands, DebugWriteFiles) {
  Host host;
  TempDir root;
  const auto dir = root.path / "debug";
  std::filesystem::create_directories(dir);
  {
    ScopedEnv env("TOVRI_DEBUG_DIR", nullptr);
    // With the debug folder unset, the write still answers null.
    EXPECT_TRUE(host.run("debug_write", {{"name", "x.txt"}, {"data", "x"}}).resolved_with("null"));
  }
  ScopedEnv env("TOVRI_DEBUG_DIR", tovri::path_to_utf8(dir).c_str());
  EXPECT_TRUE(
      host.run("debug_write", {{"name", "a/b\\c.txt"}, {"data", "text"}}).resolved_with("null"));
  EXPECT_EQ(tovri::test::read_file(dir / "a_b_c.txt"), "text");
  EXPECT_TRUE(host.run("debug_write", {{"name", "pet.png"}, {"data", "data:image/png;base64,YWJj"}})
                  .resolved_with("null"));
  EXPECT_EQ(tovri::test::read_file(dir / "pet.png"), "abc");
  // Writing an existing name replaces its content.
  EXPECT_TRUE(
      host.run("debug_write", {{"name", "a_b_c.txt"}, {"data", "new"}}).resolved_with("null"));
  EXPECT_EQ(tovri::test::read_file(dir / "a_b_c.txt"), "new");

  // Names that could leave the folder still resolve null and write nothing anywhere.
  for (const char* name : {".", "..", "", "C:evil", "c:\\evil"}) {
    EXPECT_TRUE(host.run("debug_write", {{"name", name}, {"data", "x"}}).resolved_with("null"))
        << name;
  }
  std::size_t files = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(root.path))
    files += e.is_regular_file();
  // After all of this, only a_b_c.txt and pet.png exist under the root.
  EXPECT_EQ(files, 2u);

  // Arguments are read in order: name first.
  auto c = host.run("debug_write", {{"data", 5}});
  EXPECT_NE(c.answer->text.find("`name`"), std::string::npos);
  c = host.run("debug_write", {{"name", "n"}, {"data", 5}});
  EXPECT_NE(c.answer->text.find("`data`"), std::string::npos);
  // A bad data argument writes nothing, even when the name is fine.
  EXPECT_FALSE(std::filesystem::exists(dir / "n"));

  // A debug folder that does not exist is not created.
  ScopedEnv missing("TOVRI_DEBUG_DIR", tovri::path_to_utf8(root.path / "missing").c_str());
  EXPECT_TRUE(host.run("debug_write", {{"name", "x"}, {"data", "x"}}).resolved_with("null"));
  EXPECT_FALSE(std::filesystem::exists(root.path / "missing"));
}

}  // namespace
