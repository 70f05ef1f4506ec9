/*
 * Tests the handlers that open the settings and play windows against a MemoryShell. The shell
 * keeps windows by label, queues work until run_tasks is called, and can be told to fail a build
 * or a focus. Each case hands a RecordedCall to a handler, drains the tasks, then checks the
 * answer and the shell's windows. Argument errors are answered at once, while a successful open is
 * answered only after the tasks run.
 */
#include <gtest/gtest.h>

#include "host/app_windows.hpp"
#include "memory_shell.hpp"

using tovri::Json;
using tovri::test::MemoryShell;
using tovri::test::RecordedCall;

namespace {

// keep_ascii_alnum drops every byte that is not an ASCII letter or digit, so quotes, parentheses,
// spaces, punctuation and non-ASCII text vanish; a name with nothing left becomes empty.
TEST(AppWindows, KeepAsciiAlnum) {
  const std::pair<const char*, const char*> cases[] = {
      {"dice", "dice"}, {"lad'der);x(", "ladderx"}, {"", ""},
      {"놀이", ""},     {"Tab 2!", "Tab2"},         {"é9", "9"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(tovri::keep_ascii_alnum(in), out) << in;
  // The tab name goes into an optional-chained call, so a page without window.tovriTab simply
  // ignores it.
  EXPECT_EQ(tovri::tab_switch_script("dice"), "window.tovriTab?.('dice')");
}

TEST(AppWindows, OpenSettingsBuildsThenBringsToFront) {
  MemoryShell shell;
  RecordedCall first("open_settings", Json::object());
  tovri::open_settings(first.call, shell.handle());
  EXPECT_FALSE(first.answered());  // answered by its task
  shell.run_tasks();
  EXPECT_TRUE(first.resolved_with("null"));
  const auto& w = shell.windows.at("settings");
  EXPECT_EQ(w.spec.url, "settings.html");
  EXPECT_EQ(w.spec.title, "토브리 설정");
  EXPECT_EQ(std::tie(w.spec.width, w.spec.height), std::make_tuple(660.0, 540.0));
  // The minimum sizes are optional in the spec; dereferencing them also requires the handler to
  // set both.
  EXPECT_EQ(std::tie(*w.spec.min_width, *w.spec.min_height), std::make_tuple(560.0, 440.0));
  EXPECT_TRUE(w.spec.resizable && w.spec.center);
  EXPECT_FALSE(w.spec.minimizable || w.spec.maximizable);
  EXPECT_TRUE(w.focused);

  // Hide, minimise and unfocus the existing window so the second open must undo all three rather
  // than build again.
  shell.windows.at("settings").minimized = true;
  shell.windows.at("settings").visible = false;
  shell.windows.at("settings").focused = false;
  RecordedCall again("open_settings", Json::object());
  tovri::open_settings(again.call, shell.handle());
  shell.run_tasks();
  EXPECT_TRUE(again.resolved_with("null"));
  EXPECT_EQ(shell.windows.size(), 1u);
  const auto& same = shell.windows.at("settings");
  EXPECT_TRUE(same.visible && !same.minimized && same.focused);
}

TEST(AppWindows, OpenPlayCleansTheTab) {
  MemoryShell shell;
  RecordedCall fresh("open_play", {{"tab", "lad'der);x("}});
  tovri::open_play(fresh.call, shell.handle());
  shell.run_tasks();
  EXPECT_TRUE(fresh.resolved_with("null"));
  const auto& w = shell.windows.at("play");
  // The tab passes through keep_ascii_alnum before reaching the query string, so lad'der);x(
  // becomes ladderx.
  EXPECT_EQ(w.spec.url, "play.html?tab=ladderx");
  EXPECT_EQ(w.spec.title, "토브리 놀이");
  EXPECT_EQ(std::tie(w.spec.width, w.spec.height, *w.spec.min_width, *w.spec.min_height),
            std::make_tuple(560.0, 800.0, 480.0, 520.0));

  RecordedCall open("open_play", {{"tab", "dice"}});
  tovri::open_play(open.call, shell.handle());
  shell.run_tasks();
  EXPECT_TRUE(open.resolved_with("null"));
  // With the play window already open, the new tab is sent as the tab switch script instead of a
  // new URL.
  EXPECT_EQ(shell.windows.at("play").scripts,
            std::vector<std::string>{"window.tovriTab?.('dice')"});
  EXPECT_EQ(shell.windows.at("play").spec.url, "play.html?tab=ladderx");  // not reloaded

  MemoryShell empty_tab;
  RecordedCall none("open_play", {{"tab", "놀이"}});
  tovri::open_play(none.call, empty_tab.handle());
  empty_tab.run_tasks();
  // A tab with no ASCII letters or digits still opens the window, with an empty tab value.
  EXPECT_EQ(empty_tab.windows.at("play").spec.url, "play.html?tab=");
}

TEST(AppWindows, ErrorsAndArguments) {
  MemoryShell shell;
  for (Json args : {Json::object(), Json{{"tab", 3}}}) {
    RecordedCall bad("open_play", args);
    tovri::open_play(bad.call, shell.handle());
    // Argument errors are answered synchronously, and the failure text names the tab argument.
    EXPECT_TRUE(bad.answered() && !bad.answer->ok);
    EXPECT_NE(bad.answer->text.find("tab"), std::string::npos);
    EXPECT_TRUE(shell.tasks.empty());  // nothing looked up
  }

  shell.build_error = "cannot build";
  RecordedCall build("open_settings", Json::object());
  tovri::open_settings(build.call, shell.handle());
  shell.run_tasks();
  EXPECT_TRUE(build.rejected_with("cannot build"));

  shell.build_error.reset();
  shell.focus_error = "cannot focus";
  RecordedCall focus("open_play", {{"tab", "draw"}});
  tovri::open_play(focus.call, shell.handle());
  shell.run_tasks();
  EXPECT_TRUE(focus.rejected_with("cannot focus"));
  // The play window was built before focusing failed, so it stays in the shell.
  EXPECT_TRUE(shell.windows.count("play"));

  // Two calls that both find no window: the shell refuses the second build.
  MemoryShell race;
  RecordedCall a("open_settings", Json::object()), b("open_settings", Json::object());
  // Forcing has_window to false sends both calls down the build path; the shell keeps the first
  // window and fails the second build.
  race.ops->has_window = [](const std::string&) { return false; };
  tovri::open_settings(a.call, race.handle());
  tovri::open_settings(b.call, race.handle());
  race.run_tasks();
  EXPECT_EQ(race.windows.size(), 1u);
  EXPECT_TRUE(a.resolved_with("null"));
  EXPECT_TRUE(b.answered() && !b.answer->ok);
}

}  // namespace
