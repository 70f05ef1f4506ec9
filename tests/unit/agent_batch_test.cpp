#include <gtest/gtest.h>

#include "host/agent_batch.hpp"
#include "host/hook_listener.hpp"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

json message(const std::string& session, const std::string& signal, int n = 0) {
  return {{"agent", "claude"}, {"session", session}, {"signal", signal}, {"n", n}};
}

long long times(const json& m) { return m.contains("times") ? m["times"].get<long long>() : 1; }

// "signal" or "signal×times", in the order handed on.
std::vector<std::string> shown(const std::vector<json>& out) {
  std::vector<std::string> words;
  for (const auto& m : out) {
    std::string w = m["signal"].get<std::string>();
    if (times(m) > 1) w += "x" + std::to_string(times(m));
    words.push_back(w);
  }
  return words;
}

TEST(AgentBatch, BurstIsFewEventsThatCountEveryReaction) {
  tovri::AgentBatch batch(100ms, 4);
  const auto t0 = tovri::HookClock::now();
  // A first message after a quiet time goes at once.
  batch.add(message("A", "start"), t0);
  ASSERT_EQ(shown(batch.take(t0)), std::vector<std::string>{"start"});

  long long dones = 0;
  for (int i = 0; i < 20000; ++i) {
    const bool done = i % 3 != 0;
    dones += done;
    batch.add(message(i % 2 ? "B" : "A", done ? "done" : "start", i), t0);
  }
  // The same agent and session under another agent is another conversation.
  batch.add({{"agent", "codex"}, {"session", "A"}, {"signal", "permission"}}, t0);
  EXPECT_TRUE(batch.take(t0 + 50ms).empty());  // not before the interval
  ASSERT_EQ(batch.due(), t0 + 100ms);
  auto burst = batch.take(t0 + 100ms);
  long long counted = 0;
  for (const auto& m : burst) counted += m["signal"] == "done" ? times(m) : 0;
  EXPECT_EQ(counted, dones);
  // Per conversation, with its newest message last: A ended on a start, B on a done.
  ASSERT_EQ(burst.size(), 4u);
  EXPECT_EQ(burst[1], message("A", "start", 19998));
  EXPECT_EQ(burst[2]["n"], 19999);
  EXPECT_EQ(burst[3]["agent"], "codex");
  EXPECT_FALSE(batch.due());
  EXPECT_TRUE(batch.take(t0 + 1s).empty());
}

TEST(AgentBatch, FoldsWhatNothingShowsAndKeepsWhatDoes) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      // A start whose work ends in the same batch; the end after it.
      {{"start", "done", "stopped"}, {"done"}},
      {{"start", "stopped"}, {"stopped"}},
      {{"start", "start"}, {"start"}},
      // The next prompt right after a done keeps both.
      {{"done", "start"}, {"done", "start"}},
      {{"done", "start", "done", "start", "done"}, {"donex3"}},
      {{"start", "permission", "done", "stopped"}, {"start", "permission", "done"}},
      {{"error", "stopped", "stopped"}, {"error"}},
      {{"ask", "ask", "choose"}, {"askx2", "choose"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    tovri::AgentBatch batch(100ms);
    const auto t0 = tovri::HookClock::now();
    for (const auto& s : c.in) batch.add(message("A", s), t0);
    EXPECT_EQ(shown(batch.take(t0)), c.out);
  }
}

TEST(AgentBatch, AlternatingReactionsStayBoundedAndCounted) {
  tovri::AgentBatch batch(100ms);
  const auto t0 = tovri::HookClock::now();
  for (int i = 0; i < 1000; ++i) {
    batch.add(message("A", i % 2 ? "ask" : "done"), t0);
    batch.add(message("A", "permission"), t0);
  }
  batch.add(message("A", "start"), t0);
  auto out = batch.take(t0);
  ASSERT_LE(out.size(), tovri::MAX_HELD_PER_CONVERSATION);
  long long dones = 0;
  for (const auto& m : out) dones += m["signal"] == "done" ? times(m) : 0;
  EXPECT_EQ(dones, 500);
  EXPECT_EQ(out.back()["signal"], "start");
}

TEST(AgentBatch, EveryConversationIsHandedOn) {
  tovri::AgentBatch batch(100ms, 16);
  const auto t0 = tovri::HookClock::now();
  (void)batch.take(t0);
  std::vector<json> out;
  // A full batch goes before its interval rather than leave anyone out.
  for (int i = 0; i < 40; ++i) {
    batch.add(message("S" + std::to_string(i), "start"), t0);
    batch.add(message("S" + std::to_string(i), "done"), t0);
    for (auto& m : batch.take(t0 + 1ms)) out.push_back(std::move(m));
  }
  for (auto& m : batch.take(t0 + 200ms)) out.push_back(std::move(m));
  ASSERT_EQ(out.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[i], message("S" + std::to_string(i), "done"));
}

TEST(AgentBatch, FailureIsHeldUntilTheAgentRetriesOrGivesUp) {
  auto failed = [](int attempt) {
    json m = message("A", "failed");
    m["detail"] = std::to_string(attempt);
    return m;
  };
  const auto t0 = tovri::HookClock::now();
  {
    // Retried and answered: no error, the dots go on.
    tovri::AgentBatch batch(100ms);
    batch.add(message("A", "start"), t0);
    (void)batch.take(t0);
    batch.add(failed(1), t0 + 1s);
    EXPECT_TRUE(batch.take(t0 + 1s).empty());
    batch.add(message("A", "retry"), t0 + 1500ms);
    EXPECT_EQ(shown(batch.take(t0 + 1500ms)), std::vector<std::string>{"start"});
    EXPECT_FALSE(batch.due());
    batch.add(message("A", "done"), t0 + 2s);
    EXPECT_EQ(shown(batch.take(t0 + 2s)), std::vector<std::string>{"done"});
  }
  {
    // Failed on every try, then the session's end: one error, at once.
    tovri::AgentBatch batch(100ms);
    batch.add(failed(1), t0);
    batch.add(message("A", "retry"), t0 + 400ms);
    batch.add(failed(2), t0 + 800ms);
    batch.add(message("B", "done"), t0 + 900ms);
    EXPECT_EQ(shown(batch.take(t0 + 900ms)), (std::vector<std::string>{"start", "done"}));
    batch.add(message("A", "stopped"), t0 + 1100ms);
    auto out = batch.take(t0 + 1100ms);
    ASSERT_EQ(shown(out), std::vector<std::string>{"error"});
    EXPECT_TRUE(out[0]["detail"].is_null());
    EXPECT_FALSE(batch.due());
  }
  {
    // Nothing follows (Codex's own UI): shown once the grace of its attempt has passed.
    tovri::AgentBatch batch(100ms);
    batch.add(failed(3), t0);
    const auto until = t0 + tovri::failure_grace(3);
    EXPECT_EQ(batch.due(), until);
    EXPECT_TRUE(batch.take(until - 1ms).empty());
    EXPECT_EQ(shown(batch.take(until)), std::vector<std::string>{"error"});
    EXPECT_FALSE(batch.due());
  }
  {
    // A new prompt after it: the failure was final.
    tovri::AgentBatch batch(100ms);
    batch.add(failed(1), t0);
    batch.add(message("A", "start"), t0 + 1s);
    EXPECT_EQ(shown(batch.take(t0 + 1s)), (std::vector<std::string>{"error", "start"}));
  }
  EXPECT_GT(tovri::failure_grace(5), 3200ms + 2s);
  EXPECT_EQ(tovri::failure_grace(1000), tovri::failure_grace(7));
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
