#pragma once
// The pointer feed: `cursor` on the pet window, [x, y] in physical pixels, whenever the pointer
// moved, at most once every 33 ms. Where the desktop tells when the pointer moves, the feed
// sleeps while it is still, asking only once a second (a pointer put somewhere by a program
// rather than moved by a device comes without motion); elsewhere it asks every 33 ms.
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "platform/pointer_motion.hpp"
#include "shell/shell.hpp"

namespace tovri {

inline constexpr std::chrono::milliseconds CURSOR_POLL_PERIOD{33};
inline constexpr std::chrono::milliseconds CURSOR_CHECK_PERIOD{1000};

// The last reading; NaN before the first, so that the first reading always counts as a move.
struct PointerReading {
  double x = std::nan("");
  double y = std::nan("");
};

// The pointer in physical pixels of the virtual screen; nothing when it cannot be had.
using PointerQuery = std::function<std::optional<std::pair<double, double>>()>;

// Waits for the pointer to move, as `wait_pointer_motion` does.
using MotionWait = std::function<PointerMotion(std::optional<std::chrono::milliseconds>)>;

// Where the page's answer to the pointer stays the same as for the place `at` it was last sent (how
// its eyes look, that clicks pass through): physical pixels, left and top inside, right and bottom
// outside. The page sets it (`cursor_quiet`) and, while the last place sent is `at`, the feed
// sends no reading in it as the pointer moves; the place where the pointer comes to rest is always
// sent.
struct CursorQuiet {
  double at_x = 0, at_y = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
  bool holds(const PointerReading& last, double x, double y) const {
    return last.x == at_x && last.y == at_y && x >= left && x < right && y >= top && y < bottom;
  }
};

// Any thread; nothing: every reading counts.
void set_cursor_quiet(std::optional<CursorQuiet> quiet);
std::optional<CursorQuiet> cursor_quiet();

// The `cursor_quiet` command's arguments: `at` [x, y] and `rect` [left, top, right, bottom], all
// finite, or `rect` null for none; nothing when they are neither.
std::optional<std::optional<CursorQuiet>> cursor_quiet_from(const Json& args);

// The `cursor` payload: non-finite coordinates as null.
Json cursor_payload(double x, double y);

// One poll: raises `cursor` when the reading differs from `last`, which then becomes it. A failed
// reading changes nothing. True when it raised the event.
bool poll_cursor(const AppHandle& app, const PointerQuery& where, PointerReading& last);

enum class CursorPoll { unchanged, sent, held };

// As `poll_cursor`, but a new reading inside `quiet` is held back (`last` stays the last sent).
CursorPoll poll_cursor(const AppHandle& app, const PointerQuery& where, PointerReading& last,
                       const std::optional<CursorQuiet>& quiet);

// The feed on motion: the first reading, then one reading after each motion, no sooner than
// 33 ms after the one before, so the last position of a burst always arrives, and one after
// each `check_period` without motion (counted from the reading before, or from 33 ms after it
// when that reading followed a motion). A reading after a motion inside `cursor_quiet()` is held
// back; when no motion follows it within 33 ms, the place is read and sent. Returns when motion
// cannot be watched (at once, or when the desktop connection is lost).
void follow_motion(const AppHandle& app, const PointerQuery& where, const MotionWait& wait,
                   PointerReading& last,
                   std::chrono::milliseconds check_period = CURSOR_CHECK_PERIOD);

// The pointer thread's body, for ever: on motion where it can be watched, else polling.
[[noreturn]] void follow_cursor(const AppHandle& app, const PointerQuery& where,
                                const MotionWait& wait);

}  // namespace tovri
