// The pointer feed: `cursor` events from the desktop's readings.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/pointer_feed.hpp"
#include "memory_shell.hpp"

using tovri::test::MemoryShell;

namespace {

using Reading = std::optional<std::pair<double, double>>;
using Clock = std::chrono::steady_clock;
using tovri::PointerMotion;

// A scripted motion watch: each wait gives the next answer (`unavailable` once they run out) and
// is noted, "0" for a wait that only takes what came, "w" for one of the check period.
struct ScriptedMotion {
  std::vector<PointerMotion> answers;
  std::size_t next = 0;
  std::string waits;
  std::vector<Clock::time_point> waited_at;
  tovri::MotionWait wait() {
    return [this](std::optional<std::chrono::milliseconds> timeout) {
      waited_at.push_back(Clock::now());
      waits += !timeout                                 ? "-"
               : timeout->count() == 0                  ? "0"
               : *timeout == tovri::CURSOR_CHECK_PERIOD ? "w"
                                                        : "?";
      return next < answers.size() ? answers[next++] : PointerMotion::unavailable;
    };
  }
};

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

TEST(PointerFeed, OnMotionReadsAfterEachMotionAtMostEvery33Ms) {
  MemoryShell shell;
  const auto moved = PointerMotion::moved, none = PointerMotion::none;
  // Started, then: a motion; a check period without one (a pointer put elsewhere by a program);
  // a motion (with more queued behind it, taken with it); a last motion; and the watch lost.
  ScriptedMotion motion{{none, moved, none, moved, moved}};
  std::vector<Reading> readings = {Reading{{1, 1}}, Reading{{2, 1}}, Reading{{5, 5}},
                                   Reading{{3, 1}}, Reading{{3, 1}}};
  std::vector<Clock::time_point> read_at;
  const tovri::PointerQuery where = [&]() -> Reading {
    read_at.push_back(Clock::now());
    return read_at.size() <= readings.size() ? readings[read_at.size() - 1] : std::nullopt;
  };
  tovri::PointerReading last;
  tovri::follow_motion(shell.handle(), where, motion.wait(), last);
  // The first reading at once; then one wait a reading, begun when the next reading is due and
  // ended by a motion or a quiet check period; the lost watch ends the feed.
  EXPECT_EQ(motion.waits, "0wwwww");
  ASSERT_EQ(read_at.size(), 5u);
  // A millisecond of slack: Windows' timers (under Wine) wake a fraction of one early.
  for (std::size_t i = 1; i < read_at.size(); ++i)
    EXPECT_GE(read_at[i] - read_at[i - 1],
              tovri::CURSOR_POLL_PERIOD - std::chrono::milliseconds(1));
  // After a quiet check (the third wait) the next wait begins at once: a still pointer wakes
  // the feed once a check period, not also 33 ms after each check.
  ASSERT_EQ(motion.waited_at.size(), 6u);
  EXPECT_LT(motion.waited_at[3] - read_at[2], tovri::CURSOR_POLL_PERIOD / 2);
  EXPECT_GE(motion.waited_at[2] - read_at[1],
            tovri::CURSOR_POLL_PERIOD - std::chrono::milliseconds(1));
  std::vector<std::string> sent;
  for (const auto& event : shell.events) sent.push_back(event.payload.dump());
  // The last reading is where the pointer already was: nothing sent.
  EXPECT_EQ(sent, (std::vector<std::string>{"[1.0,1.0]", "[2.0,1.0]", "[5.0,5.0]", "[3.0,1.0]"}));
}

TEST(PointerFeed, QuietRegionHoldsMovesThatChangeNothingForThePage) {
  MemoryShell shell;
  const tovri::CursorQuiet quiet{10, 10, 0, 0, 100, 50};
  // The reading, the last place sent before it, and what the poll does with it.
  struct Case {
    Reading reading;
    double last_x, last_y;
    tovri::CursorPoll expected;
  } cases[] = {
      {Reading{{20, 20}}, 10, 10, tovri::CursorPoll::held},
      {Reading{{0, 0}}, 10, 10, tovri::CursorPoll::held},     // left and top inside
      {Reading{{100, 20}}, 10, 10, tovri::CursorPoll::sent},  // right and bottom outside
      {Reading{{20, 50}}, 10, 10, tovri::CursorPoll::sent},
      {Reading{{20, 20}}, 11, 10, tovri::CursorPoll::sent},  // made for another place
      {Reading{{10, 10}}, 10, 10, tovri::CursorPoll::unchanged},
      {std::nullopt, 10, 10, tovri::CursorPoll::unchanged},
  };
  for (const auto& c : cases) {
    tovri::PointerReading last{c.last_x, c.last_y};
    const tovri::PointerQuery where = [&] { return c.reading; };
    EXPECT_EQ(tovri::poll_cursor(shell.handle(), where, last, quiet), c.expected)
        << c.last_x << " " << (c.reading ? c.reading->first : -1);
    // `last` is the place the page has: a held reading leaves it.
    if (c.expected == tovri::CursorPoll::sent) EXPECT_EQ(last.x, c.reading->first);
    if (c.expected == tovri::CursorPoll::held) EXPECT_EQ(last.x, c.last_x);
  }
  EXPECT_EQ(shell.events.size(), 3u);
}

TEST(PointerFeed, OnMotionSendsTheRestingPlaceAfterHeldMoves) {
  MemoryShell shell;
  // Started; two motions inside the quiet region; then no motion within 33 ms: the place where
  // the pointer rests is sent; then a motion out of it; and the watch lost.
  const auto moved = PointerMotion::moved, none = PointerMotion::none;
  ScriptedMotion motion{{none, moved, moved, none, moved}};
  std::vector<Reading> readings = {Reading{{1, 1}}, Reading{{2, 1}}, Reading{{3, 1}},
                                   Reading{{3, 1}}, Reading{{200, 1}}};
  std::size_t next = 0;
  const tovri::PointerQuery where = [&]() -> Reading {
    return next < readings.size() ? readings[next++] : std::nullopt;
  };
  tovri::set_cursor_quiet(tovri::CursorQuiet{1, 1, 0, 0, 100, 100});
  tovri::PointerReading last;
  tovri::follow_motion(shell.handle(), where, motion.wait(), last);
  tovri::set_cursor_quiet(std::nullopt);
  // After each held reading the feed only takes what came; otherwise it waits a check period.
  EXPECT_EQ(motion.waits, "0w00ww");
  std::vector<std::string> sent;
  for (const auto& event : shell.events) sent.push_back(event.payload.dump());
  EXPECT_EQ(sent, (std::vector<std::string>{"[1.0,1.0]", "[3.0,1.0]", "[200.0,1.0]"}));
}

TEST(PointerFeed, QuietRegionArguments) {
  using tovri::Json;
  auto quiet = tovri::cursor_quiet_from({{"at", {5, 6}}, {"rect", {0, 1, 10.5, 20}}});
  ASSERT_TRUE(quiet && *quiet);
  EXPECT_EQ((*quiet)->at_y, 6);
  EXPECT_EQ((*quiet)->right, 10.5);
  quiet = tovri::cursor_quiet_from({{"rect", nullptr}});
  ASSERT_TRUE(quiet);
  EXPECT_FALSE(*quiet);
  for (const Json& args :
       {Json::object(), Json::array(), Json{{"rect", {0, 1, 2, 3}}},
        Json{{"at", {5}}, {"rect", {0, 1, 2, 3}}}, Json{{"at", {5, 6}}, {"rect", {0, 1, 2}}},
        Json{{"at", {5, 6}}, {"rect", {0, 1, 2, "3"}}},
        Json{{"at", {5, nullptr}}, {"rect", {0, 1, 2, 3}}}}) {
    EXPECT_FALSE(tovri::cursor_quiet_from(args)) << args.dump();
  }
}

TEST(PointerFeed, OnMotionReadsNothingWhereMotionCannotBeWatched) {
  MemoryShell shell;
  int reads = 0;
  const tovri::PointerQuery where = [&] {
    ++reads;
    return Reading{{1, 1}};
  };
  tovri::PointerReading last;
  tovri::follow_motion(shell.handle(), where, ScriptedMotion{}.wait(), last);
  tovri::follow_motion(shell.handle(), where, nullptr, last);
  EXPECT_EQ(reads, 0);  // the caller polls instead
  EXPECT_TRUE(shell.events.empty());
}

}  // namespace
