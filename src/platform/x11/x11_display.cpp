#include "platform/x11/x11_display.hpp"

#include <X11/Xatom.h>

namespace tovri::x11 {

namespace {

std::mutex QUERY_MUTEX;
Display* QUERY_DISPLAY = nullptr;

// Windows vanish between listing and reading them: their errors only mean "skip it".
int ignore_error(Display*, XErrorEvent*) { return 0; }

// The trap in place: its display and the first error seen.
Display* TRAP_DISPLAY = nullptr;
int TRAP_ERROR = 0;
XErrorHandler TRAP_PREVIOUS = nullptr;

int trap_error(Display* display, XErrorEvent* error) {
  if (display != TRAP_DISPLAY) return TRAP_PREVIOUS ? TRAP_PREVIOUS(display, error) : 0;
  if (TRAP_ERROR == 0) TRAP_ERROR = error->error_code;
  return 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : lock_(QUERY_MUTEX) {
  TRAP_DISPLAY = display;
  TRAP_ERROR = 0;
  previous_ = XSetErrorHandler(trap_error);
  TRAP_PREVIOUS = previous_;
}

ErrorTrap::~ErrorTrap() {
  XSync(TRAP_DISPLAY, False);
  XSetErrorHandler(previous_);
  TRAP_DISPLAY = nullptr;
  TRAP_PREVIOUS = nullptr;
}

int ErrorTrap::sync() {
  XSync(TRAP_DISPLAY, False);
  return TRAP_ERROR;
}

Query::Query(bool trap_errors) : lock_(QUERY_MUTEX) {
  if (QUERY_DISPLAY == nullptr) QUERY_DISPLAY = XOpenDisplay(nullptr);
  display = QUERY_DISPLAY;
  if (display == nullptr) return;
  root = DefaultRootWindow(display);
  trapping_ = trap_errors;
  if (trapping_) previous_ = XSetErrorHandler(ignore_error);
}

Query::~Query() {
  if (display == nullptr || !trapping_) return;
  // Errors of our requests arrive by now, while our handler is still in place.
  XSync(display, False);
  XSetErrorHandler(previous_);
}

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

std::optional<std::vector<unsigned long>> long_property(Display* display, Window window,
                                                        Atom property, Atom type) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 1024, False, type,
                                        &actual_type, &actual_format, &count, &after, &data);
  if (status != Success || actual_type != type || actual_format != 32 || data == nullptr) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  // Xlib hands 32-bit items back as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  std::vector<unsigned long> out(items, items + count);
  XFree(data);
  return out;
}

}  // namespace tovri::x11
