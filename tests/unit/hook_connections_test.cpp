#include <gtest/gtest.h>

#include "lib/hook_connections.hpp"

using namespace std::chrono_literals;
using tovri::HookClock;
using tovri::HookConnectionTable;

namespace {

TEST(HookConnections, LineEndsAtFirstLineFeedOrAtTheCap) {
  struct Case {
    std::vector<std::string> chunks;
    bool complete;
    std::string line;
  } cases[] = {
      {{"{\"a\":1}\n"}, true, "{\"a\":1}\n"},
      {{"{\"a\"", ":1}", "\nnext line\n"}, true, "{\"a\":1}\n"},
      {{"no end yet"}, false, "no end yet"},
      {{"", ""}, false, ""},
      {{std::string(70000, 'x')}, true, std::string(65536, 'x')},
      {{std::string(65535, 'x'), "\n"}, true, std::string(65535, 'x') + "\n"},
      {{std::string(65535, 'x'), "yz"}, true, std::string(65535, 'x') + "y"},
  };
  for (const auto& c : cases) {
    std::string line;
    bool complete = false;
    for (const auto& chunk : c.chunks) {
      ASSERT_FALSE(complete) << "bytes after a whole line";
      complete = tovri::add_hook_bytes(line, chunk);
    }
    EXPECT_EQ(complete, c.complete) << c.chunks[0].substr(0, 20);
    EXPECT_EQ(line, c.line) << c.chunks[0].substr(0, 20);
  }
}

TEST(HookConnections, OneDeadlinePerConnectionFromItsAccept) {
  HookConnectionTable table(8, 1000ms);
  const auto t0 = HookClock::now();
  EXPECT_EQ(table.wait_limit(t0), std::nullopt);  // nothing open: wait for the next accept

  table.admit(1, t0);
  table.admit(2, t0 + 300ms);
  EXPECT_EQ(table.wait_limit(t0 + 100ms), 900ms);
  // Rounded up: a wait that ends before the deadline would only wait again.
  EXPECT_EQ(table.wait_limit(t0 + 100ms + 1us), 900ms);

  EXPECT_TRUE(table.take_expired(t0 + 999ms).empty());
  EXPECT_EQ(table.take_expired(t0 + 1000ms), std::vector<std::intptr_t>{1});
  EXPECT_EQ(table.wait_limit(t0 + 1000ms), 300ms);
  EXPECT_EQ(table.wait_limit(t0 + 2000ms), 0ms);
  EXPECT_EQ(table.take_expired(t0 + 5000ms), std::vector<std::intptr_t>{2});
  EXPECT_TRUE(table.open().empty());
}

TEST(HookConnections, PastTheBoundTheOldestMakesRoomOnceItHadItsGrace) {
  HookConnectionTable table(3, 1000ms, 100ms);
  const auto t0 = HookClock::now();
  for (std::intptr_t h : {10, 11, 12}) {
    ASSERT_TRUE(table.has_room(t0 + (h - 10) * 1ms));
    EXPECT_EQ(table.admit(h, t0 + (h - 10) * 1ms), std::nullopt);
  }
  // Full, and the oldest still in its grace: the next waits in the queue until then.
  EXPECT_FALSE(table.has_room(t0 + 99ms));
  EXPECT_EQ(table.wait_limit(t0 + 40ms), 60ms);
  EXPECT_TRUE(table.has_room(t0 + 100ms));
  EXPECT_EQ(table.admit(13, t0 + 100ms), 10);
  EXPECT_EQ(table.wait_limit(t0 + 100ms), 1ms);  // 11's grace ends at 101 ms

  // A finished connection leaves room at once; the bytes stay with their connection.
  table.find(12)->line = "partial";
  table.remove(11);
  EXPECT_EQ(table.find(11), nullptr);
  EXPECT_TRUE(table.has_room(t0 + 100ms));
  EXPECT_EQ(table.admit(14, t0 + 100ms), std::nullopt);
  EXPECT_FALSE(table.has_room(t0 + 101ms));
  EXPECT_EQ(table.admit(15, t0 + 102ms), 12);
  ASSERT_NE(table.find(13), nullptr);
  EXPECT_EQ(table.find(13)->line, "");

  std::vector<std::intptr_t> order;
  for (const auto& c : table.open()) order.push_back(c.handle);
  EXPECT_EQ(order, (std::vector<std::intptr_t>{13, 14, 15}));
  // Full but past the oldest's grace: the wait is up to its deadline.
  EXPECT_EQ(table.wait_limit(t0 + 300ms), 800ms);
}

}  // namespace
