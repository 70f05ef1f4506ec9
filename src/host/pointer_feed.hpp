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

// The `cursor` payload: non-finite coordinates as null.
Json cursor_payload(double x, double y);

// One poll: raises `cursor` when the reading differs from `last`, which then becomes it. A failed
// reading changes nothing. True when it raised the event.
bool poll_cursor(const AppHandle& app, const PointerQuery& where, PointerReading& last);

// The feed on motion: the first reading, then one reading after each motion, no sooner than
// 33 ms after the one before, so the last position of a burst always arrives, and one after
// each `check_period` without motion (counted from the reading before, or from 33 ms after it
// when that reading followed a motion). Returns when motion cannot be watched (at once, or when
// the desktop connection is lost).
void follow_motion(const AppHandle& app, const PointerQuery& where, const MotionWait& wait,
                   PointerReading& last,
                   std::chrono::milliseconds check_period = CURSOR_CHECK_PERIOD);

// The pointer thread's body, for ever: on motion where it can be watched, else polling.
[[noreturn]] void follow_cursor(const AppHandle& app, const PointerQuery& where,
                                const MotionWait& wait);

}  // namespace tovri
