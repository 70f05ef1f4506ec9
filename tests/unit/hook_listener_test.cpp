/*
 * Starts a real hook listener on a loopback port and checks, through sockets, which lines it turns
 * into raised events, what its port file holds, and how it copes with idle and slow peers. Each
 * Listener writes its own port file into a temporary folder and records every sink call in a list
 * guarded by a mutex, since the test thread reads the list while the listener may be adding to it.
 * Tests send their messages and then a marker message, and keep only the events raised between two
 * markers. handle_hook_line is also called directly for the deep-nesting cases.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hook/hook_port_file.hpp"
#include "hook/hook_relay.hpp"
#include "host/hook_listener.hpp"
#include "test_support.hpp"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// One sink call, with its label, event name and payload as the sink received them.
struct Raised {
  std::string label, event;
  json payload;
};

// Held through a shared_ptr, so the sink's copy keeps it alive for as long as the sink exists.
struct Recorder {
  std::mutex mutex;
  std::vector<Raised> events;

  // Copies the list under the lock, so the caller can look at it while the sink keeps appending.
  std::vector<Raised> snapshot() {
    std::lock_guard lock(mutex);
    return events;
  }
};

// A running listener with its own hook-port file and a sink that records what it raises.
struct Listener {
  tovri::test::TempDir dir;
  // The data folder does not exist beforehand; PortFileAndToken also checks that folder's
  // permissions.
  std::filesystem::path port_file = dir.path / "data" / "hook-port";
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  tovri::HookPort port;
  // These change inside const events_after_marker, hence mutable: seen counts events already
  // handed out, and markers numbers the marker messages so each wait looks for its own.
  mutable std::size_t seen = 0;
  mutable int markers = 0;

  Listener() {
    // Captures the shared_ptr by value, not this, so the sink never refers to the Listener object
    // itself.
    auto rec = recorder;
    tovri::EventSink sink = [rec](const std::string& label, const std::string& event,
                                  const json& payload) {
      std::lock_guard lock(rec->mutex);
      rec->events.push_back({label, event, payload});
      // Every event gets a default Status back.
      return tovri::Status();
    };
    // Each message raised as it comes: these cases are about what is accepted, not batching.
    EXPECT_TRUE(tovri::start_hook_listener(sink, port_file, 0ms));
    // Reads back the port and token the listener wrote; the dereference takes for granted that the
    // file parsed.
    port = *tovri::parse_hook_port(tovri::test::read_file(port_file));
  }

  void send_raw(std::string_view bytes) const {
    // Each message goes on its own connection with a two-second connect limit; ASSERT_TRUE returns
    // only from this helper, so a failed connect is recorded but the caller goes on.
    auto s = tovri::connect_loopback(port.port, 2000ms);
    ASSERT_TRUE(s);
    tovri::send_all(*s, bytes);
  }

  std::string line_with(json message) const {
    // Overwrites any token member with the listener's real one, then ends the line with a single
    // line feed.
    message["token"] = port.token;
    return message.dump() + "\n";
  }

  // Sends a marker message and waits for it: everything sent before it has then been handled.
  // Gives what was raised since the previous marker.
  std::vector<Raised> events_after_marker() const {
    const int id = ++markers;
    send_raw(line_with({{"marker", id}}));
    std::vector<Raised> ev;
    // Polls for up to five seconds until the last recorded event is this marker; value("marker",
    // 0) gives 0 for events without one, and ids start at 1, so those never match.
    EXPECT_TRUE(tovri::test::wait_until(
        [&] {
          ev = recorder->snapshot();
          return !ev.empty() && ev.back().payload.value("marker", 0) == id;
        },
        5s));
    // An empty record means not even the marker arrived, so there is nothing to slice.
    if (ev.empty()) return {};
    // Takes events from the first one not yet handed out up to, but not including, the last one;
    // e.g. seen 3 with 6 recorded gives events 3 and 4 (from 0) and leaves 5, the marker.
    std::vector<Raised> fresh(ev.begin() + static_cast<std::ptrdiff_t>(seen), ev.end() - 1);
    // The marker counts as seen, so the next call starts after it.
    seen = ev.size();
    return fresh;
  }
};

TEST(HookListener, PortFileAndToken) {
  Listener l;
  auto text = tovri::test::read_file(l.port_file);
  // The file is the port in decimal, one space, the token and a line feed.
  EXPECT_EQ(text, std::to_string(l.port.port) + " " + l.port.token + "\n");
  // The token is 16 lowercase hexadecimal characters.
  ASSERT_EQ(l.port.token.size(), 16u);
  EXPECT_EQ(l.port.token.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Two fresh tokens differ, so the token is not a fixed value.
  EXPECT_NE(tovri::make_hook_token(), tovri::make_hook_token());
#ifndef _WIN32
  using std::filesystem::perms;
  // Outside Windows, the file is readable and writable by its owner only, and the folder holding
  // it is owner-only too.
  EXPECT_EQ(std::filesystem::status(l.port_file).permissions() & perms::all,
            perms::owner_read | perms::owner_write);
  EXPECT_EQ(std::filesystem::status(l.port_file.parent_path()).permissions() & perms::all,
            perms::owner_all);
#endif
}

TEST(HookListener, RelayRoundTripRaisesAgentWithoutToken) {
  Listener l;
  // relay_hook_event finds the listener through the port file itself, which is the path a hook run
  // takes: raw payload text in, one message line to the listener out.
  tovri::relay_hook_event("claude", "stop",
                          R"({"session_id":"s1","cwd":"/w/pet","last_assistant_message":"Ready?"})",
                          l.port_file);
  auto ev = l.events_after_marker();
  ASSERT_EQ(ev.size(), 1u);
  // The label is the last component of cwd, and the raised payload holds no token.
  EXPECT_EQ(ev[0].label, "pet");
  EXPECT_EQ(ev[0].event, "agent");
  // A stop whose last message ends in a question mark becomes ask; the missing title and detail
  // come through as null.
  EXPECT_EQ(
      ev[0].payload,
      json::parse(
          R"({"agent":"claude","detail":null,"project":"pet","session":"s1","signal":"ask","title":null})"));
}

TEST(HookListener, DropsWhatIsNotAValidMessage) {
  Listener l;
  std::string upper = l.port.token;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The uppercased token differs only if the token holds a letter; an all-digit token has no case
  // variant, so that case is skipped.
  const bool has_letter = upper != l.port.token;

  // In order, these test a token that differs in case, one with an extra character, a missing
  // token, a token that is not a string, and a line that is not an object.
  if (has_letter) l.send_raw(R"({"signal":"a","token":")" + upper + "\"}\n");
  l.send_raw(R"({"signal":"b","token":")" + l.port.token + "x\"}\n");
  l.send_raw(R"({"signal":"c"})"
             "\n");
  l.send_raw(R"({"signal":"d","token":12})"
             "\n");
  l.send_raw(R"(["token"])"
             "\n");
  l.send_raw(l.line_with({{"signal", "e"}}).substr(0, 20));  // cut JSON
  std::string two = l.line_with({{"signal", "f"}});
  two.insert(two.size() - 1, " {}");  // two values on one line
  l.send_raw(two);
  std::string bad_utf8 = l.line_with({{"signal", "g"}});
  // Position 2 is inside the first member's name, just after the opening brace and quote.
  bad_utf8.insert(2, "\xff");
  l.send_raw(bad_utf8);
  // A line over 65,536 bytes is cut there and no longer parses.
  l.send_raw(l.line_with({{"signal", "h"}, {"pad", std::string(70000, 'x')}}));

  // Every bad line must raise nothing, so only the marker arrives.
  EXPECT_TRUE(l.events_after_marker().empty());
}

TEST(HookListener, AcceptsWhatTheProtocolAllows) {
  Listener l;
  // No line feed, then closed; bytes after the first line feed ignored; extra members kept;
  // a repeated token: the last one counts.
  l.send_raw(R"({"signal":"one","token":")" + l.port.token + "\"}");
  l.send_raw(l.line_with({{"signal", "two"}}) + "garbage that is not json\n");
  l.send_raw(l.line_with({{"signal", "three"}, {"extra", {1, 2}}, {"zeta", "z"}}));
  // Spaces and a carriage return before the object are accepted.
  l.send_raw(" \r  " + l.line_with({{"signal", "four"}}));
  l.send_raw(R"({"token":"wrong","signal":"five","token":")" + l.port.token + "\"}\n");
  auto ev = l.events_after_marker();
  // Each accepted line is raised as agent with all members except token, in the order the lines
  // were sent.
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_EQ(ev[0].payload, json({{"signal", "one"}}));
  EXPECT_EQ(ev[1].payload, json({{"signal", "two"}}));
  EXPECT_EQ(ev[2].payload, json({{"signal", "three"}, {"extra", {1, 2}}, {"zeta", "z"}}));
  EXPECT_EQ(ev[3].payload, json({{"signal", "four"}}));
  EXPECT_EQ(ev[4].payload, json({{"signal", "five"}}));
  for (const auto& e : ev) EXPECT_EQ(e.event, "agent");
}

TEST(HookListener, DeepMessagesAreDroppedBeforeTheyAreBuilt) {
  // handle_hook_line is given a token of its own here, so no listener is needed.
  const std::string token = "0123456789abcdef";
  const std::string head = R"({"token":")" + token + R"(","signal":"start","x":)";
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  std::string deep_object;
  // 5,000 objects, each the value of the previous one's member a, closed by 5,000 braces.
  for (int i = 0; i < 5000; ++i) deep_object += "{\"a\":";
  deep_object += "1" + std::string(5000, '}');
  const std::pair<std::string, bool> cases[] = {
      {head + "[[1,{\"b\":2}]]}", true},     // a few levels still pass
      {head + nested(5000) + "}\n", false},  // 10 KB, 5,000 deep
      {head + deep_object + "}\n", false},
      {head + std::string(60000, '[') + "\n", false},  // deep and never closed
      {nested(5000), false},
  };
  // Each case gets its own counter and sink, so the return value and the number of sink calls must
  // agree: one event when the line is accepted, none when it is dropped.
  for (const auto& [line, raised] : cases) {
    SCOPED_TRACE(line.substr(0, 100));
    int events = 0;
    tovri::EventSink sink = [&](const std::string&, const std::string&, const json&) {
      ++events;
      return tovri::Status();
    };
    EXPECT_EQ(tovri::handle_hook_line(line, token, sink), raised);
    EXPECT_EQ(events, raised ? 1 : 0);
  }
}

TEST(HookListener, DebugMessagesOnlyWithDebugFolder) {
  Listener l;
  {
    // nullptr unsets the variable for this block; while it is unset, debug messages raise nothing.
    tovri::test::ScopedEnv env("TOVRI_DEBUG_DIR", nullptr);
    l.send_raw(l.line_with({{"debug", "unset"}}));
    EXPECT_TRUE(l.events_after_marker().empty());
  }
  {
    // An empty value counts as set: the message is raised as a debug event with every member but
    // the token, its null debug member included.
    tovri::test::ScopedEnv env("TOVRI_DEBUG_DIR", "");
    l.send_raw(l.line_with({{"debug", nullptr}, {"value", 1}}));
    auto ev = l.events_after_marker();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].event, "debug");
    EXPECT_EQ(ev[0].payload, json({{"debug", nullptr}, {"value", 1}}));
  }
  {
    tovri::test::TempDir dir;
    tovri::test::ScopedEnv env("TOVRI_DEBUG_DIR", tovri::path_to_utf8(dir.path).c_str());
    l.send_raw(l.line_with({{"debug", "set"}}));
    auto ev = l.events_after_marker();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].event, "debug");
  }
}

// How long until the server closes the connection (the peer reads its end), measured from `since`.
std::chrono::milliseconds closed_after(tovri::Socket& s,
                                       std::chrono::steady_clock::time_point since) {
  // Reads and discards until receive_some gives zero or less, which the five-second receive limit
  // bounds, so the result is at most about five seconds.
  tovri::set_receive_timeout(s, 5000ms);
  char buf[64];
  while (tovri::receive_some(s, buf, sizeof buf) > 0) {
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since);
}

TEST(HookListener, IdleAndSlowPeersNeitherHoldUpOthersNorStay) {
  Listener l;
  // More idle peers than the server keeps open, and one that drips a byte now and then.
  std::vector<tovri::Socket> idle;
  // Opens 36 more idle connections than the server keeps open, none of which sends a byte.
  for (std::size_t i = 0; i < tovri::MAX_OPEN_HOOK_CONNECTIONS + 36; ++i) {
    auto s = tovri::connect_loopback(l.port.port, 2000ms);
    ASSERT_TRUE(s);
    idle.push_back(std::move(*s));
  }
  // The time of the last idle connect, from which the idle peers' close times are measured.
  const auto last_idle = std::chrono::steady_clock::now();
  auto dripper = tovri::connect_loopback(l.port.port, 2000ms);
  ASSERT_TRUE(dripper);
  const auto drip_start = std::chrono::steady_clock::now();
  std::atomic<bool> stop{false};
  // Sends the 45-byte message one byte every 200 ms, so the whole line would take about nine
  // seconds; it stops on the stop flag or when a send fails.
  std::thread drip([&] {
    const std::string message = l.line_with({{"signal", "slow"}});
    for (char c : message) {
      if (stop.load() || !tovri::send_all(*dripper, std::string_view(&c, 1))) return;
      std::this_thread::sleep_for(200ms);
    }
  });

  const auto start = std::chrono::steady_clock::now();
  auto ev = l.events_after_marker();
  // The marker still gets through within a second despite all the idle and slow peers.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
  EXPECT_TRUE(ev.empty());
  // The oldest idle peers made room for newer ones at once.
  EXPECT_LT(closed_after(idle.front(), last_idle), 1000ms);

  // One deadline for the whole message: the dripper is closed at a second, however it keeps
  // sending; so is the newest idle peer.
  const auto dripper_closed = closed_after(*dripper, drip_start);
  // The thread is stopped only after the close was seen, so it kept sending for the whole
  // measurement.
  stop.store(true);
  drip.join();
  // The dripper lasts close to the one-second deadline, although its bytes would take nine
  // seconds.
  EXPECT_GE(dripper_closed, 900ms);
  EXPECT_LT(dripper_closed, 3000ms);
  const auto idle_closed = closed_after(idle.back(), last_idle);
  // The newest idle peer was not pushed out; its own deadline closes it about a second after it
  // connected.
  EXPECT_GE(idle_closed, 800ms);
  EXPECT_LT(idle_closed, 3000ms);
  // Neither the slow nor the idle peers ever raised anything.
  EXPECT_TRUE(l.events_after_marker().empty());
}

}  // namespace
