#include "platform/pointer_motion.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/linux/desktop_module.hpp"

namespace tovri {

PointerMotion wait_pointer_motion(std::optional<std::chrono::milliseconds> timeout) {
  const auto* module = desktop_module();
  if (module == nullptr) return PointerMotion::unavailable;
  const int ms = timeout ? static_cast<int>(std::max<std::int64_t>(0, timeout->count())) : -1;
  switch (module->wait_pointer_motion(ms)) {
    case TOVRI_MOTION_MOVED: return PointerMotion::moved;
    case TOVRI_MOTION_NONE: return PointerMotion::none;
    default: return PointerMotion::unavailable;
  }
}

}  // namespace tovri
