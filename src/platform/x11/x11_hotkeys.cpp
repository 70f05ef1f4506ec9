// Global shortcuts: passive key grabs on the root window, on a connection and thread of their
// own. A key another client grabbed first answers BadAccess, which is caught here so it neither
// reaches the toolkit's handler nor prints anything.
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_queries.hpp"

namespace tovri::x11 {

namespace {

struct Grab {
  int id;
  KeyCode code;
  unsigned mods;
  bool down = false;
};

struct Hotkeys {
  std::mutex mutex;  // the connection and the grabs
  Display* display = nullptr;
  int wake = -1;  // an eventfd: events may wait in Xlib's queue after another thread's sync
  unsigned numlock = 0;
  std::vector<Grab> grabs;
  int next_id = 1;
  std::atomic<tovri_desktop_hotkey_fn> on_key{nullptr};
};

Hotkeys& hotkeys() {
  static Hotkeys* h = new Hotkeys();  // lives as long as its thread, to the end of the process
  return *h;
}

constexpr unsigned MOD_MASK = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned numlock_mask(Display* d) {
  const KeyCode numlock = XKeysymToKeycode(d, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(d);
  unsigned mask = 0;
  if (map != nullptr) {
    for (int m = 0; m < 8 && numlock != 0; ++m) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[m * map->max_keypermod + k] == numlock) mask = 1u << m;
      }
    }
    XFreeModifiermap(map);
  }
  return mask;
}

// The same grab whatever NumLock and CapsLock are.
std::vector<unsigned> lock_variants(unsigned numlock) {
  std::vector<unsigned> out{0, LockMask};
  if (numlock != 0) {
    out.push_back(numlock);
    out.push_back(numlock | LockMask);
  }
  return out;
}

void ungrab(Hotkeys& h, const Grab& grab) {
  const Window root = DefaultRootWindow(h.display);
  for (unsigned v : lock_variants(h.numlock)) XUngrabKey(h.display, grab.code, grab.mods | v, root);
}

void dispatch(Hotkeys& h, const XKeyEvent& key, bool pressed) {
  tovri_desktop_hotkey_fn on_key = h.on_key.load();
  for (auto& grab : h.grabs) {
    if (grab.code != key.keycode) continue;
    // A release counts for the grab that went down, whatever modifiers are still held.
    if (pressed ? (key.state & MOD_MASK) != grab.mods || grab.down : !grab.down) continue;
    grab.down = pressed;
    if (on_key != nullptr) on_key(grab.id, pressed ? 1 : 0);
    return;
  }
}

void run_events(Hotkeys& h) {
  const int fd = ConnectionNumber(h.display);
  for (;;) {
    {
      std::lock_guard lock(h.mutex);
      while (XPending(h.display) > 0) {
        XEvent event;
        XNextEvent(h.display, &event);
        if (event.type == KeyPress || event.type == KeyRelease)
          dispatch(h, event.xkey, event.type == KeyPress);
      }
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {h.wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      eventfd_t ignored;
      (void)eventfd_read(h.wake, &ignored);
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) return;
  }
}

// Under the lock: the connection and its thread, made once.
bool open_connection(Hotkeys& h) {
  if (h.display != nullptr) return true;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  h.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (h.wake < 0) {
    XCloseDisplay(d);
    return false;
  }
  // Held keys repeat as presses only, which `dispatch` drops while the key is down.
  XkbSetDetectableAutoRepeat(d, True, nullptr);
  h.display = d;
  h.numlock = numlock_mask(d);
  std::thread([&h] { run_events(h); }).detach();
  return true;
}

unsigned x_modifiers(std::uint32_t modifiers) {
  unsigned mods = 0;
  if (modifiers & TOVRI_HOTKEY_SHIFT) mods |= ShiftMask;
  if (modifiers & TOVRI_HOTKEY_CONTROL) mods |= ControlMask;
  if (modifiers & TOVRI_HOTKEY_ALT) mods |= Mod1Mask;
  if (modifiers & TOVRI_HOTKEY_SUPER) mods |= Mod4Mask;
  return mods;
}

}  // namespace

int grab_hotkey(std::uint32_t modifiers, const char* keysym, tovri_desktop_hotkey_fn on_key) {
  Hotkeys& h = hotkeys();
  std::lock_guard lock(h.mutex);
  if (!open_connection(h)) return TOVRI_HOTKEY_NO_DISPLAY;
  h.on_key.store(on_key);
  const KeySym sym = keysym == nullptr ? NoSymbol : XStringToKeysym(keysym);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(h.display, sym);
  if (code == 0) return TOVRI_HOTKEY_NO_KEY;
  Grab grab{h.next_id, code, x_modifiers(modifiers)};
  int error = 0;
  {
    ErrorTrap trap(h.display);
    const Window root = DefaultRootWindow(h.display);
    for (unsigned v : lock_variants(h.numlock)) {
      XGrabKey(h.display, code, grab.mods | v, root, False, GrabModeAsync, GrabModeAsync);
    }
    error = trap.sync();
    // Variants that went through before the refusal are given back.
    if (error != 0) ungrab(h, grab);
  }
  (void)eventfd_write(h.wake, 1);
  if (error == BadAccess) return TOVRI_HOTKEY_TAKEN;
  if (error != 0) return TOVRI_HOTKEY_NO_KEY;
  ++h.next_id;
  h.grabs.push_back(grab);
  return grab.id;
}

void ungrab_hotkeys() {
  Hotkeys& h = hotkeys();
  std::lock_guard lock(h.mutex);
  if (h.display == nullptr) return;
  for (const auto& grab : h.grabs) ungrab(h, grab);
  h.grabs.clear();
  XFlush(h.display);
}

}  // namespace tovri::x11
