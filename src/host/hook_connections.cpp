/*
 * Tracks open hook connections in the order they were accepted, each with its accept time,
 * deadline and partial line. When the table is full, a new connection evicts the oldest and hands
 * its handle back so the caller can drop its socket. Expiry removes from the front. wait_limit
 * tells the server loop how long it may sleep: until room opens after the grace, or until the
 * oldest deadline.
 */
#include "host/hook_connections.hpp"

#include <algorithm>

#include "text/line_bytes.hpp"

namespace tovri {

bool add_hook_bytes(std::string& line, std::string_view bytes) {
  return add_line_bytes(line, bytes, MAX_HOOK_LINE_BYTES);
}

HookConnectionTable::HookConnectionTable(std::size_t max_open, std::chrono::milliseconds deadline,
                                         std::chrono::milliseconds grace)
    : max_open_(std::max<std::size_t>(max_open, 1)), deadline_(deadline), grace_(grace) {}

bool HookConnectionTable::has_room(HookClock::time_point now) const {
  // A full table still has room once the oldest has been open for the grace. For example, with
  // grace 500 ms and the oldest accepted at t=0, there is no room at 499 ms and room at 500 ms.
  return open_.size() < max_open_ || open_.front().accepted + grace_ <= now;
}

std::optional<std::intptr_t> HookConnectionTable::admit(std::intptr_t handle,
                                                        HookClock::time_point now) {
  std::optional<std::intptr_t> dropped;
  if (open_.size() >= max_open_) {
    dropped = open_.front().handle;
    open_.pop_front();
  }
  // The deadline counts from this connection's own accept time, and its line starts empty.
  open_.push_back(HookConnection{handle, now, now + deadline_, {}});
  return dropped;
}

HookConnection* HookConnectionTable::find(std::intptr_t handle) {
  auto it =
      std::find_if(open_.begin(), open_.end(), [&](const auto& c) { return c.handle == handle; });
  return it == open_.end() ? nullptr : &*it;
}

void HookConnectionTable::remove(std::intptr_t handle) {
  auto it =
      std::find_if(open_.begin(), open_.end(), [&](const auto& c) { return c.handle == handle; });
  if (it != open_.end()) open_.erase(it);
}

std::vector<std::intptr_t> HookConnectionTable::take_expired(HookClock::time_point now) {
  // Deadlines grow with the accept order, so the expired ones are at the front.
  std::vector<std::intptr_t> expired;
  while (!open_.empty() && open_.front().deadline <= now) {
    expired.push_back(open_.front().handle);
    open_.pop_front();
  }
  return expired;
}

std::optional<std::chrono::milliseconds> HookConnectionTable::wait_limit(
    HookClock::time_point now) const {
  if (open_.empty()) return std::nullopt;
  const auto& oldest = open_.front();
  // While full and inside the grace, the loop must wake when a slot frees up, not at the oldest
  // deadline.
  const bool waiting_for_room = open_.size() >= max_open_ && oldest.accepted + grace_ > now;
  const auto left = (waiting_for_room ? oldest.accepted + grace_ : oldest.deadline) - now;
  if (left <= HookClock::duration::zero()) return std::chrono::milliseconds(0);
  // Rounding up means the wait never ends before that moment; 1.2 ms left gives a 2 ms wait.
  return std::chrono::ceil<std::chrono::milliseconds>(left);
}

}  // namespace tovri
