#include "host/pointer_feed.hpp"

#include <thread>

#include "host/pet_events.hpp"

namespace tovri {

namespace {

// A poll that failed in any way is skipped, like a failed reading.
void try_poll(const AppHandle& app, const PointerQuery& where, PointerReading& last) {
  try {
    poll_cursor(app, where, last);
  } catch (...) {
  }
}

}  // namespace

Json cursor_payload(double x, double y) {
  auto coordinate = [](double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); };
  return Json::array({coordinate(x), coordinate(y)});
}

bool poll_cursor(const AppHandle& app, const PointerQuery& where, PointerReading& last) {
  if (!where) return false;
  auto reading = where();
  if (!reading) return false;
  const auto [x, y] = *reading;
  // Compared as IEEE numbers: NaN differs from everything, itself included.
  const bool moved = x != last.x || y != last.y;
  if (moved) (void)app.emit_to(PET_WINDOW, "cursor", cursor_payload(x, y));
  last = PointerReading{x, y};
  return moved;
}

void follow_motion(const AppHandle& app, const PointerQuery& where, const MotionWait& wait,
                   PointerReading& last, std::chrono::milliseconds check_period) {
  using Clock = std::chrono::steady_clock;
  // Watching starts before the first reading, so no motion after it goes unseen.
  if (!wait || wait(std::chrono::milliseconds(0)) == PointerMotion::unavailable) return;
  try_poll(app, where, last);
  auto next = Clock::now() + CURSOR_POLL_PERIOD;
  bool moving = true;
  for (;;) {
    // Motions keep coming while the pointer moves: the feed looks for them only once the next
    // reading is due, and takes what queued meanwhile at once, so a moving pointer wakes it once
    // a reading rather than at its first motion and again when the reading is due. A still
    // pointer goes straight back to waiting after its check: one wake-up a check period.
    if (moving) std::this_thread::sleep_until(next);
    const auto motion = wait(check_period);
    if (motion == PointerMotion::unavailable) return;
    moving = motion == PointerMotion::moved;
    if (moving) std::this_thread::sleep_until(next);  // a motion right after a check
    try_poll(app, where, last);
    next = Clock::now() + CURSOR_POLL_PERIOD;
  }
}

void follow_cursor(const AppHandle& app, const PointerQuery& where, const MotionWait& wait) {
  PointerReading last;
  follow_motion(app, where, wait, last);
  for (;;) {
    // Sleep first, then read: the period is 33 ms plus one reading.
    std::this_thread::sleep_for(CURSOR_POLL_PERIOD);
    try_poll(app, where, last);
  }
}

}  // namespace tovri
