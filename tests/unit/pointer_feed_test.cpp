// The pointer feed: `cursor` events from the desktop's readings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/pointer_feed.hpp"
#include "memory_shell.hpp"

using tovri::test::MemoryShell;

namespace {

using Reading = std::optional<std::pair<double, double>>;

TEST(PointerFeed, RaisesOnlyWhenThePointerMoved) {
  MemoryShell shell;
  std::vector<Reading> readings = {
      Reading{{10, 20}},  // the first reading is always sent
      Reading{{10, 20}},  // still
      std::nullopt,       // a failed reading between equal ones
      Reading{{10, 20}}, Reading{{11, 20}}, Reading{{11, 21}}, std::nullopt, Reading{{-5.25, 1e6}},
  };
  std::size_t next = 0;
  const tovri::PointerQuery where = [&] { return readings[next++]; };
  tovri::PointerReading last;
  std::vector<bool> raised;
  while (next < readings.size()) raised.push_back(tovri::poll_cursor(shell.handle(), where, last));
  EXPECT_EQ(raised, (std::vector<bool>{true, false, false, false, true, true, false, true}));
  ASSERT_EQ(shell.events.size(), 4u);
  for (const auto& event : shell.events) {
    EXPECT_EQ(event.label, "pet");
    EXPECT_EQ(event.event, "cursor");
  }
  EXPECT_EQ(shell.events[0].payload.dump(), "[10.0,20.0]");
  EXPECT_EQ(shell.events[3].payload.dump(), "[-5.25,1000000.0]");
}

TEST(PointerFeed, NothingBeforeTheFirstGoodReading) {
  MemoryShell shell;
  const tovri::PointerQuery where = [] { return Reading(); };  // always fails
  tovri::PointerReading last;
  EXPECT_FALSE(tovri::poll_cursor(shell.handle(), where, last));
  EXPECT_TRUE(std::isnan(last.x) && std::isnan(last.y));
  EXPECT_TRUE(shell.events.empty());
}

TEST(PointerFeed, NonFiniteCoordinatesAreNull) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(tovri::cursor_payload(std::nan(""), 3).dump(), "[null,3.0]");
  EXPECT_EQ(tovri::cursor_payload(inf, -inf).dump(), "[null,null]");
  EXPECT_EQ(tovri::cursor_payload(0.1, 1.0 / 3).dump(), "[0.1,0.3333333333333333]");

  // A NaN reading differs from everything, itself included: sent every time, as nulls.
  MemoryShell shell;
  const tovri::PointerQuery where = [] { return Reading{{std::nan(""), 5}}; };
  tovri::PointerReading last;
  EXPECT_TRUE(tovri::poll_cursor(shell.handle(), where, last));
  EXPECT_TRUE(tovri::poll_cursor(shell.handle(), where, last));
  EXPECT_EQ(shell.events.back().payload.dump(), "[null,5.0]");
}

}  // namespace
