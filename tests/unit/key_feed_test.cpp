// The keyboard feed's state machine: which key messages become `key` events.
#include <gtest/gtest.h>

#include <string>

#include "host/key_feed.hpp"
#include "memory_shell.hpp"

using tovri::KeyMessage;
using tovri::test::MemoryShell;

namespace {

constexpr std::uint32_t A = 0x41, B = 0x42, ALT = 0x12;

struct Feed {
  MemoryShell shell;
  tovri::KeyFeedState state;
  int threads = 0;

  void start() {
    tovri::start_keys(state, shell.handle(), [this] { ++threads; });
  }
  // Runs a script of "dA" (down A), "uB" (up B), "+" (start_keys), "-" (stop_keys), "sA" (Alt
  // combination down A), "SA" (its release); gives the number of `key` events it raised.
  std::size_t play(const std::string& script) {
    const std::size_t before = shell.events.size();
    for (std::size_t i = 0; i < script.size(); ++i) {
      const char c = script[i];
      if (c == ' ') continue;
      if (c == '+') {
        start();
        continue;
      }
      if (c == '-') {
        tovri::stop_keys(state);
        continue;
      }
      const std::uint32_t code = script[++i] == 'A' ? A : script[i] == 'B' ? B : ALT;
      const std::uint32_t message = c == 'd' ? 0x100 : c == 'u' ? 0x101 : c == 's' ? 0x104 : 0x105;
      tovri::key_message(state, tovri::key_message_kind(message), code);
    }
    return shell.events.size() - before;
  }
};

TEST(KeyFeed, FreshPressesOnly) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"dA dA dA", 1},  // auto-repeat
      {"dA uA dA", 2},
      {"dA dB uB dA", 3},  // releasing B clears the memory
      {"dA dB uA dB", 2},  // releasing A does not clear B
      {"dA uA uA dA", 2},
      {"sR sA SA SR dA", 3},  // Alt combinations count like any key; Alt, A, then A again
      {"dR sA SA", 2},
  };
  for (const auto& [script, keys] : cases) {
    Feed feed;
    feed.start();
    EXPECT_EQ(feed.play(script), keys) << script;
    for (const auto& event : feed.shell.events) {
      EXPECT_EQ(event.label, "pet");
      EXPECT_EQ(event.event, "key");
      EXPECT_TRUE(event.payload.is_null());
    }
  }
}

TEST(KeyFeed, NothingWhileStopped) {
  {
    Feed feed;
    EXPECT_EQ(feed.play("dA uA dB"), 0u);  // before the first start_keys
  }
  {
    // The release of A happens while stopped and is not seen: A's next press is taken for a repeat.
    Feed feed;
    EXPECT_EQ(feed.play("+ dA - uA + dA"), 1u);
    EXPECT_EQ(feed.play("dB"), 1u);
  }
  {
    Feed feed;
    EXPECT_EQ(feed.play("+ dA uA - dB uB dA"), 1u);
    EXPECT_EQ(feed.play("+ dB"), 1u);  // B's press while stopped was not remembered
  }
  {
    Feed feed;
    EXPECT_EQ(feed.play("+ - dA + dA"), 1u);
  }
}

TEST(KeyFeed, OneThreadUntilWatchingFails) {
  Feed feed;
  feed.start();
  feed.start();
  EXPECT_EQ(feed.threads, 1);
  EXPECT_TRUE(feed.state.KEYS_HOOK_STARTED.load());

  // The thread could not watch the keyboard: the next start_keys tries again, once.
  tovri::run_key_hook(feed.state, [] {});
  EXPECT_FALSE(feed.state.KEYS_HOOK_STARTED.load());
  feed.start();
  feed.start();
  EXPECT_EQ(feed.threads, 2);
  EXPECT_TRUE(feed.state.KEYS_ENABLED.load());
}

TEST(KeyFeed, FirstApplicationHandleStays) {
  Feed feed;
  MemoryShell other;
  feed.start();
  tovri::start_keys(feed.state, other.handle(), [] {});
  EXPECT_EQ(feed.play("dA"), 1u);
  EXPECT_TRUE(other.events.empty());
}

TEST(KeyFeed, MessageKinds) {
  const std::pair<std::uint32_t, KeyMessage> cases[] = {
      {0x100, KeyMessage::down}, {0x104, KeyMessage::down},  {0x101, KeyMessage::up},
      {0x105, KeyMessage::up},   {0x102, KeyMessage::other}, {0, KeyMessage::other},
  };
  for (const auto& [message, kind] : cases)
    EXPECT_EQ(tovri::key_message_kind(message), kind) << message;
}

}  // namespace
