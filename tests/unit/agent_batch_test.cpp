#include <gtest/gtest.h>

#include "host/agent_batch.hpp"
#include "host/hook_listener.hpp"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

json message(const std::string& session, const std::string& signal, int n = 0) {
  return {{"agent", "claude"}, {"session", session}, {"signal", signal}, {"n", n}};
}

TEST(AgentBatch, BurstBecomesTheNewestSignalOfEachConversation) {
  tovri::AgentBatch batch(100ms, 4);
  const auto t0 = tovri::HookClock::now();
  // A first message after a quiet time goes at once.
  batch.add(message("A", "start"));
  auto first = batch.take(t0);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["signal"], "start");

  for (int i = 0; i < 20000; ++i) batch.add(message(i % 2 ? "B" : "A", i % 3 ? "done" : "ask", i));
  // The same agent and session under another agent is another conversation.
  batch.add({{"agent", "codex"}, {"session", "A"}, {"signal", "permission"}});
  EXPECT_TRUE(batch.take(t0 + 50ms).empty());  // not before the interval
  ASSERT_EQ(batch.due(), t0 + 100ms);
  auto burst = batch.take(t0 + 100ms);
  ASSERT_EQ(burst.size(), 3u);
  EXPECT_EQ(burst[0], message("A", "ask", 19998));
  EXPECT_EQ(burst[1], message("B", "done", 19999));
  EXPECT_EQ(burst[2]["agent"], "codex");
  EXPECT_FALSE(batch.due());
  EXPECT_TRUE(batch.take(t0 + 1s).empty());
}

TEST(AgentBatch, ConversationsBeyondTheBoundAreDropped) {
  tovri::AgentBatch batch(100ms, 4);
  const auto t0 = tovri::HookClock::now();
  (void)batch.take(t0);
  for (int i = 0; i < 10000; ++i) batch.add(message("S" + std::to_string(i), "done"));
  batch.add(message("S0", "ask"));  // one held already still takes its newest
  auto held = batch.take(t0 + 100ms);
  ASSERT_EQ(held.size(), 4u);
  EXPECT_EQ(held[0]["signal"], "ask");
  EXPECT_EQ(held[3]["session"], "S3");
}

TEST(AgentBatch, ListenerLinesGoThroughTheBatchButDebugOnesDoNot) {
  std::vector<std::string> raised;
  tovri::EventSink sink = [&](const std::string&, const std::string& event, const json&) {
    raised.push_back(event);
    return tovri::Status();
  };
  tovri::AgentBatch batch;
  const std::string line =
      R"({"agent":"claude","session":"S","signal":"done","token":"0123456789abcdef"})";
  EXPECT_TRUE(tovri::handle_hook_line(line, "0123456789abcdef", sink, &batch));
  EXPECT_TRUE(raised.empty());
  tovri::raise_due_agents(batch, tovri::HookClock::now(), sink);
  EXPECT_EQ(raised, std::vector<std::string>{"agent"});
}

}  // namespace
