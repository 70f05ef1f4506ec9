#pragma once
// What the hook server holds back for the pet page: per conversation only its newest message,
// handed on at most once a batch interval, so a burst of thousands of hooks costs the page a
// few events instead of a queue it takes minutes to work through.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/hook_connections.hpp"
#include "host/pet_events.hpp"

namespace tovri {

inline constexpr std::chrono::milliseconds AGENT_BATCH_INTERVAL{100};
// Conversations held at once; more within one interval than any real use makes.
inline constexpr std::size_t MAX_BATCHED_CONVERSATIONS = 16;

class AgentBatch {
 public:
  explicit AgentBatch(std::chrono::milliseconds interval = AGENT_BATCH_INTERVAL,
                      std::size_t max_conversations = MAX_BATCHED_CONVERSATIONS)
      : interval_(interval), max_(max_conversations) {}

  // Holds the message (an `agent` payload) in place of an earlier one of its conversation (its
  // `agent` and `session`). A new conversation while the batch is full is dropped.
  void add(nlohmann::json message);

  // When the held messages are to be handed on: at once after a quiet interval, else one
  // interval after the last hand-over; nothing while none are held.
  std::optional<HookClock::time_point> due() const;

  // The held messages in the order their conversations came, when they are due; else none.
  std::vector<nlohmann::json> take(HookClock::time_point now);

 private:
  std::chrono::milliseconds interval_;
  std::size_t max_;
  std::vector<std::pair<std::string, nlohmann::json>> held_;  // by conversation key
  std::optional<HookClock::time_point> last_taken_;
};

}  // namespace tovri
