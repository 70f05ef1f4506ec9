#include "platform/fullscreen_state.hpp"

namespace tovri {

bool notification_state_full_screen(std::optional<int> state) {
  if (!state) return false;
  return *state == 2 || *state == 3 || *state == 4;
}

}  // namespace tovri
