#pragma once
// The keyboard feed: `key` on the pet window for every fresh key press while key events are
// wanted. Switched by the `start_keys` and `stop_keys` commands; the keyboard thread is started by
// the first `start_keys`, and again by a later one when watching the keyboard failed.
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/key_watch.hpp"
#include "shell/shell.hpp"

namespace tovri {

// A cell that takes one application handle for good; readers see it whole or not at all.
class AppHandleCell {
 public:
  AppHandleCell() = default;
  AppHandleCell(const AppHandleCell&) = delete;
  AppHandleCell& operator=(const AppHandleCell&) = delete;
  ~AppHandleCell() { delete cell_.load(); }

  // Keeps a copy of `app` unless a handle is there already.
  void set_once(const AppHandle& app);
  const AppHandle* get() const { return cell_.load(std::memory_order_acquire); }

 private:
  std::atomic<const AppHandle*> cell_{nullptr};
};

// The feed's state, shared by the event-loop thread and the keyboard thread without locks.
struct KeyFeedState {
  std::atomic<bool> KEYS_ENABLED{false};        // key presses are forwarded as `key`
  std::atomic<bool> KEYS_HOOK_STARTED{false};   // a keyboard thread runs and has not given up
  std::atomic<std::uint32_t> LAST_KEY_DOWN{0};  // code of the key down and not yet up; 0: none
  AppHandleCell KEY_APP;                        // where `key` is raised
};

// The process's one feed.
KeyFeedState& key_feed();

// `start_keys` on `state`: `start_thread` is called when a keyboard thread must be started.
void start_keys(KeyFeedState& state, const AppHandle& app,
                const std::function<void()>& start_thread);
void stop_keys(KeyFeedState& state);

// One key message seen by the keyboard thread; raises `key` when it is a fresh press while key
// events are wanted. True when it raised one.
bool key_message(KeyFeedState& state, KeyMessage message, std::uint32_t code);

// The keyboard thread's body for `state`: `watch` watches the keyboard until that fails or ends;
// then the next `start_keys` may try again.
void run_key_hook(KeyFeedState& state, const std::function<void()>& watch);

// The commands and thread of the process's feed.
void start_keys(const AppHandle& app);
void stop_keys();
void run_key_hook();

}  // namespace tovri
