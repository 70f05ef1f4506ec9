#pragma once
// Whether a full-screen program or a presentation has the screen.
#include <optional>

namespace tovri {

// Windows' user notification states (QUERY_USER_NOTIFICATION_STATE): 1 not present (screen
// saver, locked), 2 busy (full screen), 3 Direct3D full screen, 4 presentation mode, 5 accepts
// notifications, 6 quiet time, 7 a store app. Nothing: the state could not be read.
bool notification_state_full_screen(std::optional<int> state);

// The desktop's answer; false when it cannot be learned.
bool fullscreen_active();

}  // namespace tovri
