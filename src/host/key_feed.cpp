#include "host/key_feed.hpp"

#include <thread>

#include "host/pet_events.hpp"

namespace tovri {

void AppHandleCell::set_once(const AppHandle& app) {
  if (cell_.load(std::memory_order_acquire) != nullptr) return;
  auto* copy = new AppHandle(app);
  const AppHandle* empty = nullptr;
  if (!cell_.compare_exchange_strong(empty, copy, std::memory_order_acq_rel)) delete copy;
}

KeyFeedState& key_feed() {
  // Never destroyed: the keyboard thread may still read it while the process ends.
  static auto* state = new KeyFeedState();
  return *state;
}

void start_keys(KeyFeedState& state, const AppHandle& app,
                const std::function<void()>& start_thread) {
  state.KEY_APP.set_once(app);
  state.KEYS_ENABLED.store(true);
  if (!state.KEYS_HOOK_STARTED.exchange(true)) start_thread();
}

void stop_keys(KeyFeedState& state) { state.KEYS_ENABLED.store(false); }

bool key_message(KeyFeedState& state, KeyMessage message, std::uint32_t code) {
  // While disabled nothing is looked at, releases included.
  if (!state.KEYS_ENABLED.load(std::memory_order_relaxed)) return false;
  switch (message) {
    case KeyMessage::down: {
      // Held keys repeat their press: only a press of another key than the last one counts.
      if (state.LAST_KEY_DOWN.exchange(code) == code) return false;
      const AppHandle* app = state.KEY_APP.get();
      if (app == nullptr) return false;
      (void)app->emit_to(PET_WINDOW, "key", nullptr);  // no pet window: nobody to tell
      return true;
    }
    case KeyMessage::up: {
      std::uint32_t expected = code;
      state.LAST_KEY_DOWN.compare_exchange_strong(expected, 0);
      return false;
    }
    case KeyMessage::other: return false;
  }
  return false;
}

void run_key_hook(KeyFeedState& state, const std::function<void()>& watch) {
  watch();
  state.KEYS_HOOK_STARTED.store(false);
}

void start_keys(const AppHandle& app) {
  start_keys(key_feed(), app, [] { std::thread([] { run_key_hook(); }).detach(); });
}

void stop_keys() { stop_keys(key_feed()); }

void run_key_hook() {
  run_key_hook(key_feed(), [] {
    // Called from the system's or the desktop module's C code: nothing may be thrown through it.
    watch_keys([](KeyMessage message, std::uint32_t code) {
      try {
        key_message(key_feed(), message, code);
      } catch (...) {
      }
    });
  });
}

}  // namespace tovri
