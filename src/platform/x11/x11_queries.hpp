#pragma once
// The module's functions, as its entry hands them out.
#include <cstdint>

#include "platform/x11/desktop_module_abi.h"

namespace tovri::x11 {

int idle_ms(std::uint64_t* ms);
// Milliseconds since the last input as the compositor tells it on the session bus; 0 when no
// service there answers (session_idle.cpp).
int session_idle_ms(std::uint64_t* ms);
int fullscreen_active();
int front_windows(std::uint32_t own_pid, tovri_desktop_window_fn visit, void* context);
int watch_keys(tovri_desktop_key_fn on_key);
int pointer_position(std::int32_t* x, std::int32_t* y);
int grab_hotkey(std::uint32_t modifiers, const char* keysym, tovri_desktop_hotkey_fn on_key);
void ungrab_hotkeys();
int wait_pointer_motion(int timeout_ms);

}  // namespace tovri::x11
