#include "platform/pointer_motion.hpp"

namespace tovri {

// GetCursorPos is cheap here, and a low-level mouse hook would run on every motion of the
// desktop: the feed polls.
PointerMotion wait_pointer_motion(std::optional<std::chrono::milliseconds>) {
  return PointerMotion::unavailable;
}

}  // namespace tovri
