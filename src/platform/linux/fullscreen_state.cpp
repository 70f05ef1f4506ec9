#include "platform/fullscreen_state.hpp"

#include "platform/linux/desktop_module.hpp"

namespace tovri {

bool fullscreen_active() {
  const auto* module = desktop_module();
  return module != nullptr && module->fullscreen_active() != 0;
}

}  // namespace tovri
