// Pointer motion of the whole desktop, on connections of their own: the feed thread sleeps in
// poll() on them while the pointer is still, instead of asking the server where the pointer is 30
// times a second. The RECORD extension shows every device event the server handles, those that
// XTEST makes (remote desktops, software KVMs, xdotool) too; XInput2 raw motion, used where
// RECORD is missing, comes from physical devices alone.
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_queries.hpp"

namespace tovri::x11 {

namespace {

struct MotionWatch {
  Display* display = nullptr;  // the connection the motions come on
  int opcode = 0;              // XInput2's, when they come as raw motion
  bool recorded = false;       // they come as RECORD's replies
};

// Set by the RECORD callback while the replies are taken, on the feed's thread.
bool RECORDED_MOTION = false;

void on_recorded(XPointer, XRecordInterceptData* data) {
  if (data->category == XRecordFromServer) RECORDED_MOTION = true;
  XRecordFreeData(data);
}

// The server's motion events, from every device, on a data connection; the context belongs to a
// control connection, which stays open with it.
MotionWatch open_record() {
  MotionWatch watch;
  Display* control = XOpenDisplay(nullptr);
  if (control == nullptr) return watch;
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(control, &major, &minor)) {
    XCloseDisplay(control);
    return watch;
  }
  XRecordRange* range = XRecordAllocRange();
  if (range == nullptr) {
    XCloseDisplay(control);
    return watch;
  }
  range->device_events.first = MotionNotify;
  range->device_events.last = MotionNotify;
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context = 0;
  int error = 0;
  {
    ErrorTrap trap(control);
    context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    error = trap.sync();
  }
  XFree(range);
  Display* data = context != 0 && error == 0 ? XOpenDisplay(nullptr) : nullptr;
  if (data == nullptr || !XRecordEnableContextAsync(data, context, on_recorded, nullptr)) {
    if (data != nullptr) XCloseDisplay(data);
    XCloseDisplay(control);
    return watch;
  }
  watch.display = data;
  watch.recorded = true;
  return watch;  // the control connection is kept for the process's life
}

MotionWatch open_raw_motion() {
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

MotionWatch open_watch() {
  MotionWatch watch = open_record();
  return watch.display != nullptr ? watch : open_raw_motion();
}

// Reads every event the connection holds; true when one was a motion. Only the fact counts: the
// feed asks for the position itself. One read from the socket, then what it brought: each further
// XPending tries the socket again, a system call that finds nothing, several times a reading.
bool take_events(const MotionWatch& watch) {
  if (watch.recorded) {
    RECORDED_MOTION = false;
    XRecordProcessReplies(watch.display);
    return RECORDED_MOTION;
  }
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
