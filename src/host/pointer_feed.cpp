#include "host/pointer_feed.hpp"

#include <thread>

#include "host/pet_events.hpp"

namespace tovri {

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

void follow_cursor(const AppHandle& app, const PointerQuery& where) {
  PointerReading last;
  for (;;) {
    // Sleep first, then read: the period is 33 ms plus one reading.
    std::this_thread::sleep_for(CURSOR_POLL_PERIOD);
    try {
      poll_cursor(app, where, last);
    } catch (...) {
      // A poll that failed in any way is skipped, like a failed reading.
    }
  }
}

}  // namespace tovri
