// The decisions behind the desktop queries, over plain records, on every platform.
#include <gtest/gtest.h>

#include <limits>

#include "host/desktop_platform.hpp"
#include "platform/app_replaceable.hpp"
#include "platform/front_windows.hpp"
#include "platform/fullscreen_state.hpp"
#include "platform/idle_time.hpp"
#include "platform/window_scale.hpp"
#include "test_support.hpp"

using tovri::FrontWindowRect;
using tovri::PixelRect;
using tovri::WindowFacts;
using tovri::WindowKind;

namespace {

// idle_seconds_between subtracts in 32-bit unsigned arithmetic and divides by 1000, so a wrapped
// counter still gives the elapsed time: 0xFFFFFC18 is 1000 ms before the wrap, plus 500 after,
// gives 1.5 s.
TEST(IdleTime, TickDifferenceModuloTheCounter) {
  struct Case {
    std::uint32_t input, now;
    double seconds;
  } cases[] = {
      {1000, 2500, 1.5},
      {5000, 5000, 0},
      {0xFFFFFC18u, 500, 1.5},  // the counter wrapped 1000 ms after the input
      {0xFFFFFFFFu, 0, 0.001},
      {0, 0xFFFFFFFFu, 4294967.295},  // the longest idle time a 32-bit counter can tell
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(tovri::idle_seconds_between(c.input, c.now), c.seconds)
        << c.input << " " << c.now;
  }
}

// Only states 2, 3 and 4 count as full screen; an absent state and every other value tested do
// not.
TEST(FullscreenState, NotificationStates) {
  const std::pair<std::optional<int>, bool> cases[] = {
      {std::nullopt, false},
      {1, false},
      {2, true},
      {3, true},
      {4, true},
      {5, false},
      {6, false},
      {7, false},
      {0, false},
      {8, false},
  };
  for (const auto& [state, full] : cases) {
    EXPECT_EQ(tovri::notification_state_full_screen(state), full) << state.value_or(-1);
  }
}

// A window that passes every filter: 400 by 300 pixels at the given left edge, top 10.
WindowFacts big(std::int32_t left, double scale = 1) {
  return WindowFacts{{}, PixelRect{left, 10, left + 400, 310}, scale};
}

// collect_front_window lists only visible, unminimised, non-tool windows of other processes with
// large enough bounds, and stops the enumeration rather than listing a ninth.
TEST(FrontWindows, FirstEightListedWindowsFrontToBack) {
  std::vector<WindowFacts> windows;
  auto with_kind = [](WindowKind kind) { return WindowFacts{kind, PixelRect{0, 0, 500, 500}, 1}; };
  for (int i = 0; i < 10; ++i) {
    windows.push_back(big(i * 10));
    if (i == 2) {
      // None of these takes a place.
      windows.push_back(with_kind({.visible = false}));
      windows.push_back(with_kind({.minimised = true}));
      windows.push_back(with_kind({.tool = true}));
      windows.push_back(with_kind({.own_process = true}));
      // Only 100 wide, below the smallest width.
      windows.push_back(WindowFacts{{}, PixelRect{0, 0, 100, 300}, 1});
      // No bounds at all.
      windows.push_back(WindowFacts{{}, std::nullopt, 1});
    }
  }
  std::vector<FrontWindowRect> list;
  std::size_t visited = 0;
  for (const auto& w : windows) {
    ++visited;
    if (tovri::collect_front_window(list, w) == tovri::Enumeration::stop) break;
  }
  ASSERT_EQ(list.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i].x, i * 10) << i;
  // The enumeration ends at the window after the eighth listed one.
  EXPECT_EQ(visited, 8u + 6u + 1u);
}

// front_window_row divides the physical rectangle by the scale and refuses rows under 120 by 80
// logical pixels; 150 by 90 at 1.5 is 100 by 60 and is dropped.
TEST(FrontWindows, LogicalSizesAndLimits) {
  struct Case {
    PixelRect bounds;
    double scale;
    std::optional<FrontWindowRect> row;
  } cases[] = {
      // 150 %: physical 300 x 180 at (600, 300).
      {{600, 300, 900, 480}, 1.5, FrontWindowRect{400, 200, 200, 120}},
      {{600, 300, 750, 390}, 1.5, std::nullopt},
      {{0, 0, 120, 80}, 1, FrontWindowRect{0, 0, 120, 80}},
      {{0, 0, 239, 160}, 2, std::nullopt},  // 119.5 wide
      {{0, 0, 240, 159}, 2, std::nullopt},  // 79.5 high
      {{-500, -40, -100, 200}, 1, FrontWindowRect{-500, -40, 400, 240}},
      {{200, 0, 100, 300}, 1, std::nullopt},  // edges the wrong way round
      // Edges too far apart for a 32-bit difference still give the true width.
      {{-2000000000, 0, 2000000000, 100}, 1, FrontWindowRect{-2000000000, 0, 4000000000.0, 100}},
  };
  for (const auto& c : cases) {
    auto row = tovri::front_window_row(c.bounds, c.scale);
    ASSERT_EQ(row.has_value(), c.row.has_value()) << c.bounds.left << "," << c.bounds.right;
    if (!row) continue;
    EXPECT_DOUBLE_EQ(row->x, c.row->x);
    EXPECT_DOUBLE_EQ(row->y, c.row->y);
    EXPECT_DOUBLE_EQ(row->w, c.row->w);
    EXPECT_DOUBLE_EQ(row->h, c.row->h);
  }
}

// scale_from_dpi divides by 96 and gives 1 for 0; window_scale_setting accepts the whole numbers
// tested, 2 and 3, and falls back to 1 for unset, empty, zero, fractional, negative, non-numeric
// and overflowing text.
TEST(FrontWindows, ScaleFromDpiAndSetting) {
  EXPECT_EQ(tovri::scale_from_dpi(0), 1.0);
  EXPECT_EQ(tovri::scale_from_dpi(96), 1.0);
  EXPECT_EQ(tovri::scale_from_dpi(144), 1.5);
  const std::pair<const char*, double> settings[] = {
      {nullptr, 1}, {"", 1},   {"2", 2}, {"3", 3},           {"0", 1},
      {"1.5", 1},   {"-2", 1}, {"x", 1}, {"99999999999", 1},
  };
  for (const auto& [text, scale] : settings) {
    EXPECT_EQ(tovri::window_scale_setting(text), scale) << (text ? text : "(unset)");
  }
}

// The rows keep the key order x, y, w, h instead of being sorted, and every value is written as a
// floating-point number.
TEST(FrontWindows, AnswerKeepsKeyOrder) {
  auto json = tovri::front_windows_json({{400, 200, 200, 120}, {-1.5, 0, 120, 80}});
  EXPECT_EQ(json.dump(),
            R"([{"x":400.0,"y":200.0,"w":200.0,"h":120.0},{"x":-1.5,"y":0.0,"w":120.0,"h":80.0}])");
  EXPECT_EQ(tovri::front_windows_json({}).dump(), "[]");
}

// app_bundle_of climbs from the executable to the nearest folder whose name ends exactly in .app,
// case included, and a path that is itself such a folder is its own bundle.
TEST(AppReplaceable, BundleFolderFromTheExecutableUpwards) {
  namespace fs = std::filesystem;
  EXPECT_EQ(tovri::app_bundle_of(fs::path("a") / "Tovri.app" / "Contents" / "MacOS" / "tovri"),
            fs::path("a") / "Tovri.app");
  EXPECT_EQ(tovri::app_bundle_of(fs::path("x.app") / "y.app" / "tovri"),
            fs::path("x.app") / "y.app");
  EXPECT_EQ(tovri::app_bundle_of(fs::path("Tovri.app")), fs::path("Tovri.app"));
  EXPECT_FALSE(tovri::app_bundle_of(fs::path("opt") / "Tovri.APP" / "tovri").has_value());
  EXPECT_FALSE(tovri::app_bundle_of(fs::path("opt") / "app" / "tovri.exe").has_value());
  EXPECT_FALSE(tovri::app_bundle_of(fs::path("opt") / "tovri.app.d" / "tovri").has_value());
  // The probe name is a dot name carrying the given number.
  EXPECT_EQ(tovri::probe_name(4242), ".tovri-probe-4242");
}

// app_replaceable_at checks a bundle by renaming it to the probe name in its parent folder and
// back; outside a bundle it answers true without moving anything.
TEST(AppReplaceable, ProbesTheBundleByRenaming) {
  namespace fs = std::filesystem;
  tovri::test::TempDir dir;
  // An ordinary folder: true, nothing moved.
  const auto plain = dir.path / "bin" / "tovri";
  tovri::test::write_file(plain, "x");
  EXPECT_TRUE(tovri::app_replaceable_at(plain, 77));
  EXPECT_FALSE(fs::exists(dir.path / "bin" / ".tovri-probe-77"));

  // A bundle in a writable folder: renamed away and back.
  const auto bundle = dir.path / "Tovri.app";
  const auto exe = bundle / "Contents" / "MacOS" / "tovri";
  tovri::test::write_file(exe, "x");
  EXPECT_TRUE(tovri::app_replaceable_at(exe, 77));
  EXPECT_EQ(tovri::test::read_file(exe), "x");
  EXPECT_FALSE(fs::exists(dir.path / ".tovri-probe-77"));

  // The rename cannot happen (the probe name is taken by a folder with content): false, and the
  // bundle stays where it is.
  tovri::test::write_file(dir.path / ".tovri-probe-78" / "keep", "k");
  EXPECT_FALSE(tovri::app_replaceable_at(exe, 78));
  EXPECT_EQ(tovri::test::read_file(exe), "x");
  EXPECT_EQ(tovri::test::read_file(dir.path / ".tovri-probe-78" / "keep"), "k");

  // An empty path also counts as replaceable.
  EXPECT_TRUE(tovri::app_replaceable_at(fs::path(), 1));  // no executable path
}

}  // namespace
