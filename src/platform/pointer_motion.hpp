#pragma once
// Waiting for the pointer to move, where the desktop can tell; where it cannot, the caller asks
// for the position on a timer instead.
#include <chrono>
#include <optional>

namespace tovri {

enum class PointerMotion { moved, none, unavailable };

// Waits up to `timeout` (nothing: for ever) for the pointer to move and takes every motion that
// came so far. `unavailable` when motion cannot be watched here. One thread only.
PointerMotion wait_pointer_motion(std::optional<std::chrono::milliseconds> timeout);

}  // namespace tovri
