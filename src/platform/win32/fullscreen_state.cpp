#include "platform/fullscreen_state.hpp"

#include <windows.h>
#include <shellapi.h>

namespace tovri {

bool fullscreen_active() {
  QUERY_USER_NOTIFICATION_STATE state{};
  if (FAILED(SHQueryUserNotificationState(&state)))
    return notification_state_full_screen(std::nullopt);
  return notification_state_full_screen(static_cast<int>(state));
}

}  // namespace tovri
