// Pointer motion of the whole desktop as XInput2 raw motion on the root window, on a connection
// of its own: the feed thread sleeps in poll() on it while the pointer is still, instead of
// asking the server where the pointer is 30 times a second.
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

#include "platform/x11/x11_queries.hpp"

namespace tovri::x11 {

namespace {

struct MotionWatch {
  Display* display = nullptr;
  int opcode = 0;
};

MotionWatch open_watch() {
  MotionWatch watch;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return watch;
  int event_base = 0, error_base = 0;
  int major = 2, minor = 2;  // raw events reach the root whatever grabs are active since 2.1
  if (!XQueryExtension(d, "XInputExtension", &watch.opcode, &event_base, &error_base) ||
      XIQueryVersion(d, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
    XCloseDisplay(d);
    return watch;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawMotion);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
  XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
  XSync(d, False);
  watch.display = d;
  return watch;
}

// Reads every event the connection holds; true when one was a motion. Only the fact counts:
// raw events carry device deltas, and the feed asks for the position itself. One read from the
// socket, then what it brought: each further XPending tries the socket again, a system call
// that finds nothing, several times a reading.
bool take_events(const MotionWatch& watch) {
  bool moved = false;
  if (XPending(watch.display) == 0) return false;
  while (XEventsQueued(watch.display, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(watch.display, &event);
    const XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type == GenericEvent && cookie.extension == watch.opcode &&
        cookie.evtype == XI_RawMotion) {
      moved = true;
    }
  }
  return moved;
}

}  // namespace

int wait_pointer_motion(int timeout_ms) {
  static const MotionWatch WATCH = open_watch();
  if (WATCH.display == nullptr) return TOVRI_MOTION_UNAVAILABLE;
  if (take_events(WATCH)) return TOVRI_MOTION_MOVED;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  pollfd connection{ConnectionNumber(WATCH.display), POLLIN, 0};
  for (;;) {
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    const int ready = poll(&connection, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return TOVRI_MOTION_UNAVAILABLE;
    if (ready == 0) return TOVRI_MOTION_NONE;
    if ((connection.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return TOVRI_MOTION_UNAVAILABLE;
    if (take_events(WATCH)) return TOVRI_MOTION_MOVED;
    if (wait == 0) return TOVRI_MOTION_NONE;
  }
}

}  // namespace tovri::x11
