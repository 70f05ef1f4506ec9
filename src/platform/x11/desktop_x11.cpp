// The module's one exported symbol. Nothing thrown may cross into the executable: a query that
// fails that way answers like one without a display.
#include "platform/x11/desktop_module_abi.h"
#include "platform/x11/x11_queries.hpp"

namespace {

int idle_ms(uint64_t* ms) {
  try {
    return tovri::x11::idle_ms(ms);
  } catch (...) {
    return 0;
  }
}

int fullscreen_active() {
  try {
    return tovri::x11::fullscreen_active();
  } catch (...) {
    return 0;
  }
}

int front_windows(uint32_t own_pid, tovri_desktop_window_fn visit, void* context) {
  try {
    return tovri::x11::front_windows(own_pid, visit, context);
  } catch (...) {
    return 0;
  }
}

int watch_keys(tovri_desktop_key_fn on_key) {
  try {
    return tovri::x11::watch_keys(on_key);
  } catch (...) {
    return 0;
  }
}

int pointer_position(int32_t* x, int32_t* y) {
  try {
    return tovri::x11::pointer_position(x, y);
  } catch (...) {
    return 0;
  }
}

int grab_hotkey(uint32_t modifiers, const char* keysym, tovri_desktop_hotkey_fn on_key) {
  try {
    return tovri::x11::grab_hotkey(modifiers, keysym, on_key);
  } catch (...) {
    return TOVRI_HOTKEY_NO_DISPLAY;
  }
}

void ungrab_hotkeys() {
  try {
    tovri::x11::ungrab_hotkeys();
  } catch (...) {
  }
}

int wait_pointer_motion(int timeout_ms) {
  try {
    return tovri::x11::wait_pointer_motion(timeout_ms);
  } catch (...) {
    return TOVRI_MOTION_UNAVAILABLE;
  }
}

const tovri_desktop_module MODULE = {
    TOVRI_DESKTOP_ABI_VERSION, idle_ms,     fullscreen_active, front_windows,       watch_keys,
    pointer_position,          grab_hotkey, ungrab_hotkeys,    wait_pointer_motion,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const tovri_desktop_module*
tovri_desktop_module_v1() {
  return &MODULE;
}
