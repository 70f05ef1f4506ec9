#pragma once
// Which hook connections the server keeps open. Each has one deadline for its whole message,
// counted from its accept, and past the bound the oldest makes room once it has had a short
// grace to send: an idle or slow peer costs the others nothing, and a relay that is slow to send
// right after connecting is not pushed out by a flood behind it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovri {

using HookClock = std::chrono::steady_clock;

inline constexpr std::size_t MAX_HOOK_LINE_BYTES = 65536;
inline constexpr std::chrono::milliseconds HOOK_MESSAGE_DEADLINE{1000};
inline constexpr std::size_t MAX_OPEN_HOOK_CONNECTIONS = 128;
// While every open connection is younger than this, new ones wait in the listener's queue.
inline constexpr std::chrono::milliseconds HOOK_SEND_GRACE{50};

// Adds received bytes to a line; true once it is whole: up to and including its first line feed
// (later bytes are dropped), or cut at MAX_HOOK_LINE_BYTES.
bool add_hook_bytes(std::string& line, std::string_view bytes);

struct HookConnection {
  std::intptr_t handle;
  HookClock::time_point accepted;
  HookClock::time_point deadline;
  std::string line;  // the bytes so far
};

class HookConnectionTable {
 public:
  explicit HookConnectionTable(std::size_t max_open = MAX_OPEN_HOOK_CONNECTIONS,
                               std::chrono::milliseconds deadline = HOOK_MESSAGE_DEADLINE,
                               std::chrono::milliseconds grace = HOOK_SEND_GRACE);

  // Whether a connection accepted now can be taken: below the bound, or the oldest has had its
  // grace.
  bool has_room(HookClock::time_point now) const;

  // Takes a connection accepted at `now` (when has_room). When the table was full, the oldest
  // leaves it and its handle comes back, for the caller to close.
  std::optional<std::intptr_t> admit(std::intptr_t handle, HookClock::time_point now);

  HookConnection* find(std::intptr_t handle);
  void remove(std::intptr_t handle);

  // Takes out every connection whose deadline has come and gives back their handles.
  std::vector<std::intptr_t> take_expired(HookClock::time_point now);

  // How long the server may wait: until the nearest deadline, or while full until the oldest's
  // grace ends (rounded up, so the wait does not end just before); no limit while nothing is open.
  std::optional<std::chrono::milliseconds> wait_limit(HookClock::time_point now) const;

  // In the order they were accepted: the oldest first.
  const std::deque<HookConnection>& open() const { return open_; }

 private:
  std::size_t max_open_;
  std::chrono::milliseconds deadline_;
  std::chrono::milliseconds grace_;
  std::deque<HookConnection> open_;
};

}  // namespace tovri
