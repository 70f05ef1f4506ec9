#pragma once
// What the hook server holds back for the pet page. A burst of thousands of hooks must cost the
// page a few events instead of a queue it takes minutes to work through, yet every message that
// shows or counts something must reach it: per conversation the held messages are folded
// (a start ended in the same batch, an end after an end, a repeat of the same reaction counted
// in `times`), and handed on at most once a batch interval.
//
// A failed model call that the agent may still retry (`failed`) is held apart until the agent
// either retries (`retry`: forgotten, the dots stay), goes on (forgotten), ends the session or
// starts a new prompt (shown at once as `error`), or stays silent for its grace (shown).
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/hook_connections.hpp"
#include "host/pet_events.hpp"

namespace tovri {

inline constexpr std::chrono::milliseconds AGENT_BATCH_INTERVAL{100};
// Conversations held at once before the batch is handed on early; more within one interval
// than any real use makes.
inline constexpr std::size_t MAX_BATCHED_CONVERSATIONS = 64;
// Messages held per conversation: more than the kinds of reaction, so folding the newest into
// an earlier one of its kind always makes room.
inline constexpr std::size_t MAX_HELD_PER_CONVERSATION = 8;

// How long a failed model call of the given attempt waits for the agent's retry: Codex backs off
// 200 ms doubled per attempt (and up to a tenth more), then runs its hooks; past the grace the
// failure counts as final.
std::chrono::milliseconds failure_grace(long long attempt);

class AgentBatch {
 public:
  explicit AgentBatch(std::chrono::milliseconds interval = AGENT_BATCH_INTERVAL,
                      std::size_t max_conversations = MAX_BATCHED_CONVERSATIONS)
      : interval_(interval), max_(max_conversations) {}

  // Holds the message (an `agent` payload) of its conversation (its `agent` and `session`),
  // folded into what that conversation holds already.
  void add(nlohmann::json message, HookClock::time_point now);

  // When the held messages are to be handed on: at once after a quiet interval or while the
  // batch is full, else one interval after the last hand-over, or at a held failure's end of
  // grace; nothing while none are held.
  std::optional<HookClock::time_point> due() const;

  // The held messages, conversation by conversation in the order they came, when they are due;
  // else none.
  std::vector<nlohmann::json> take(HookClock::time_point now);

 private:
  struct Conversation {
    std::string key;
    std::vector<nlohmann::json> messages;
  };
  struct Failure {
    std::string key;
    nlohmann::json message;  // as the page is to get it: an `error`
    HookClock::time_point until;
  };

  void hold(const std::string& key, nlohmann::json message);
  void show_failure(const std::string& key);
  void forget_failure(const std::string& key);
  std::optional<HookClock::time_point> batch_due() const;

  std::chrono::milliseconds interval_;
  std::size_t max_;
  std::vector<Conversation> held_;
  std::vector<Failure> failures_;
  std::optional<HookClock::time_point> last_taken_;
};

}  // namespace tovri
