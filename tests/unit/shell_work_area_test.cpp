#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/work_area.hpp"

namespace tovri {
namespace {

// Two 1280 × 800 monitors side by side, the left one first.
constexpr AreaRect LEFT{0, 0, 1280, 800};
constexpr AreaRect RIGHT{1280, 0, 1280, 800};

Strut partial(const std::vector<long>& v) { return *Strut::from_values(v, 2560, 800); }

TEST(WorkArea, EachMonitorLosesOnlyThePanelStripsOnIt) {
  const Strut bottom_of_right = partial({0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 1280, 2559});
  const Strut top_of_left = partial({0, 0, 20, 0, 0, 0, 0, 0, 0, 1279, 0, 0});  // i3bar
  const Strut dock_left_of_right = partial({1280 + 48, 0, 0, 0, 0, 799, 0, 0, 0, 0, 0, 0});
  struct Case {
    std::string what;
    AreaRect monitor;
    std::vector<Strut> struts;
    std::vector<AreaRect> wm_areas;
    AreaRect area;
  } cases[] = {
      {"a panel at the right monitor's bottom", RIGHT, {bottom_of_right}, {}, {1280, 0, 1280, 768}},
      {"not on the left one", LEFT, {bottom_of_right}, {}, LEFT},
      {"a bar on top of the left one",
       LEFT,
       {top_of_left, bottom_of_right},
       {},
       {0, 20, 1280, 780}},
      {"struts only: no work area published",
       RIGHT,
       {top_of_left, bottom_of_right},
       {},
       {1280, 0, 1280, 768}},
      // Reserved from the root's left edge, so it spans the left monitor whole: passed over there
      // rather than leaving it nothing.
      {"a dock on the right monitor's left side",
       RIGHT,
       {dock_left_of_right},
       {},
       {1328, 0, 1232, 800}},
      {"the same dock seen from the left monitor", LEFT, {dock_left_of_right}, {}, LEFT},
      {"the older strut takes the whole edge",
       LEFT,
       {*Strut::from_values({0, 0, 0, 30}, 2560, 800)},
       {},
       {0, 0, 1280, 770}},
      {"the window manager's work area narrows it",
       RIGHT,
       {},
       {{0, 0, 2560, 770}},
       {1280, 0, 1280, 770}},
      {"both, the narrower wins side by side",
       RIGHT,
       {bottom_of_right},
       {{0, 0, 2560, 790}},
       {1280, 0, 1280, 768}},
      {"a work area off the monitor is passed over", RIGHT, {}, {{0, 0, 1280, 770}}, RIGHT},
      {"a strut that would leave nothing is passed over",
       RIGHT,
       {partial({0, 0, 0, 800, 0, 0, 0, 0, 0, 0, 1280, 2559})},
       {},
       RIGHT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(monitor_work_area(c.monitor, 2560, 800, c.struts, c.wm_areas), c.area) << c.what;
  }
}

TEST(WorkArea, StripsCountFromTheRootsEdgesWhateverTheMonitorsSizes) {
  // A 1920 × 1080 monitor beside a 1280 × 1024 one: the panel at the small one's bottom
  // reserves 56 rows the small one lacks, and 30 of its own.
  const AreaRect big{0, 0, 1920, 1080}, small{1920, 0, 1280, 1024};
  const Strut panel = *Strut::from_values({0, 0, 0, 86, 0, 0, 0, 0, 0, 0, 1920, 3199}, 3200, 1080);
  EXPECT_EQ(monitor_work_area(small, 3200, 1080, {panel}), (AreaRect{1920, 0, 1280, 994}));
  EXPECT_EQ(monitor_work_area(big, 3200, 1080, {panel}), big);
  // One above the other: a panel at the bottom is the lower monitor's.
  const AreaRect upper{0, 0, 1280, 800}, lower{0, 800, 1280, 800};
  const Strut bottom = *Strut::from_values({0, 0, 0, 30}, 1280, 1600);
  EXPECT_EQ(monitor_work_area(lower, 1280, 1600, {bottom}), (AreaRect{0, 800, 1280, 770}));
  EXPECT_EQ(monitor_work_area(upper, 1280, 1600, {bottom}), upper);
}

TEST(WorkArea, AStrutNeedsFourNumbersAtLeast) {
  EXPECT_FALSE(Strut::from_values({}, 100, 100));
  EXPECT_FALSE(Strut::from_values({1, 2, 3}, 100, 100));
}

}  // namespace
}  // namespace tovri
