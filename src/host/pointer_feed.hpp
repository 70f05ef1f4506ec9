#pragma once
// The pointer feed: `cursor` on the pet window, [x, y] in physical pixels, whenever the pointer
// moved, read from the desktop every 33 ms.
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "shell/shell.hpp"

namespace tovri {

inline constexpr std::chrono::milliseconds CURSOR_POLL_PERIOD{33};

// The last reading; NaN before the first, so that the first reading always counts as a move.
struct PointerReading {
  double x = std::nan("");
  double y = std::nan("");
};

// The pointer in physical pixels of the virtual screen; nothing when it cannot be had.
using PointerQuery = std::function<std::optional<std::pair<double, double>>()>;

// The `cursor` payload: non-finite coordinates as null.
Json cursor_payload(double x, double y);

// One poll: raises `cursor` when the reading differs from `last`, which then becomes it. A failed
// reading changes nothing. True when it raised the event.
bool poll_cursor(const AppHandle& app, const PointerQuery& where, PointerReading& last);

// The pointer thread's body: sleeps, polls, for ever.
[[noreturn]] void follow_cursor(const AppHandle& app, const PointerQuery& where);

}  // namespace tovri
