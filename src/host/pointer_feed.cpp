#include "host/pointer_feed.hpp"

#include <mutex>
#include <thread>

#include "host/pet_events.hpp"

namespace tovri {

namespace {

std::mutex QUIET_MUTEX;
std::optional<CursorQuiet> QUIET;

// A poll that failed in any way is skipped, like a failed reading.
CursorPoll try_poll(const AppHandle& app, const PointerQuery& where, PointerReading& last,
                    const std::optional<CursorQuiet>& quiet = std::nullopt) {
  try {
    return poll_cursor(app, where, last, quiet);
  } catch (...) {
    return CursorPoll::unchanged;
  }
}

}  // namespace

void set_cursor_quiet(std::optional<CursorQuiet> quiet) {
  std::lock_guard lock(QUIET_MUTEX);
  QUIET = quiet;
}

std::optional<CursorQuiet> cursor_quiet() {
  std::lock_guard lock(QUIET_MUTEX);
  return QUIET;
}

std::optional<std::optional<CursorQuiet>> cursor_quiet_from(const Json& args) {
  if (!args.is_object()) return std::nullopt;
  auto rect = args.find("rect");
  if (rect == args.end()) return std::nullopt;
  if (rect->is_null()) return std::optional<CursorQuiet>();
  auto at = args.find("at");
  if (at == args.end() || !at->is_array() || at->size() != 2 || !rect->is_array() ||
      rect->size() != 4) {
    return std::nullopt;
  }
  double v[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const Json& item = i < 2 ? (*at)[i] : (*rect)[i - 2];
    if (!item.is_number()) return std::nullopt;
    v[i] = item.get<double>();
    if (!std::isfinite(v[i])) return std::nullopt;
  }
  return std::optional<CursorQuiet>(CursorQuiet{v[0], v[1], v[2], v[3], v[4], v[5]});
}

Json cursor_payload(double x, double y) {
  auto coordinate = [](double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); };
  return Json::array({coordinate(x), coordinate(y)});
}

bool poll_cursor(const AppHandle& app, const PointerQuery& where, PointerReading& last) {
  return poll_cursor(app, where, last, std::nullopt) == CursorPoll::sent;
}

CursorPoll poll_cursor(const AppHandle& app, const PointerQuery& where, PointerReading& last,
                       const std::optional<CursorQuiet>& quiet) {
  if (!where) return CursorPoll::unchanged;
  auto reading = where();
  if (!reading) return CursorPoll::unchanged;
  const auto [x, y] = *reading;
  // Compared as IEEE numbers: NaN differs from everything, itself included.
  if (x == last.x && y == last.y) return CursorPoll::unchanged;
  if (quiet && quiet->holds(last, x, y)) return CursorPoll::held;
  (void)app.emit_to(PET_WINDOW, "cursor", cursor_payload(x, y));
  last = PointerReading{x, y};
  return CursorPoll::sent;
}

void follow_motion(const AppHandle& app, const PointerQuery& where, const MotionWait& wait,
                   PointerReading& last, std::chrono::milliseconds check_period) {
  using Clock = std::chrono::steady_clock;
  // Watching starts before the first reading, so no motion after it goes unseen.
  if (!wait || wait(std::chrono::milliseconds(0)) == PointerMotion::unavailable) return;
  try_poll(app, where, last);
  auto next = Clock::now() + CURSOR_POLL_PERIOD;
  bool moving = true;
  bool held = false;
  for (;;) {
    // Motions keep coming while the pointer moves: the feed looks for them only once the next
    // reading is due, and takes what queued meanwhile at once, so a moving pointer wakes it once
    // a reading rather than at its first motion and again when the reading is due. A still
    // pointer goes straight back to waiting after its check: one wake-up a check period. After a
    // reading held back, no motion since means the pointer rests: its place is sent at once.
    if (moving) std::this_thread::sleep_until(next);
    const auto motion = wait(held ? std::chrono::milliseconds(0) : check_period);
    if (motion == PointerMotion::unavailable) return;
    moving = motion == PointerMotion::moved;
    if (moving) std::this_thread::sleep_until(next);  // a motion right after a check
    held = try_poll(app, where, last, moving ? cursor_quiet() : std::nullopt) == CursorPoll::held;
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
