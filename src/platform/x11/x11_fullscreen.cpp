// Full screen: the window manager's active window says it fills the screen.
#include <X11/Xatom.h>

#include <algorithm>

#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_queries.hpp"

namespace tovri::x11 {

int fullscreen_active() {
  Query query;
  if (query.display == nullptr) return 0;
  Display* d = query.display;
  // Without a window manager there is no active window, and nothing is full screen.
  auto active = long_property(d, query.root, atom(d, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
  if (!active || active->empty() || (*active)[0] == 0) return 0;
  auto state =
      long_property(d, static_cast<Window>((*active)[0]), atom(d, "_NET_WM_STATE"), XA_ATOM);
  if (!state) return 0;
  const Atom fullscreen = atom(d, "_NET_WM_STATE_FULLSCREEN");
  return std::find(state->begin(), state->end(), fullscreen) != state->end() ? 1 : 0;
}

}  // namespace tovri::x11
