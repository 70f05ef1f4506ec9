// The top-level windows front to back: the window manager's stacking list, or without one the
// root's children, each read with the cheap tests first.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_queries.hpp"

namespace tovri::x11 {

namespace {

bool has_any(const std::vector<unsigned long>& items, const std::vector<Atom>& wanted) {
  return std::any_of(items.begin(), items.end(), [&](unsigned long item) {
    return std::find(wanted.begin(), wanted.end(), item) != wanted.end();
  });
}

// Bottom to top; `listed` false when the window manager gives no list.
std::vector<Window> stacking_order(Display* d, Window root, bool& listed) {
  listed = true;
  if (auto list = long_property(d, root, atom(d, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW)) {
    return std::vector<Window>(list->begin(), list->end());
  }
  listed = false;
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  if (XQueryTree(d, root, &root_back, &parent, &children, &count) != 0 && children != nullptr) {
    out.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  return out;
}

bool has_wm_state(Display* d, Window w, Atom wm_state) {
  return long_property(d, w, wm_state, wm_state).has_value();
}

// The program's window inside one of the root's children: the child itself when it is a client
// (or when no window manager marks clients), else the first window below it that is one. Without
// a stacking list the children are the window manager's frames, which carry none of the
// program's properties: read as they are, the pet's own frame would pass for another program.
Window client_of(Display* d, Window w, Atom wm_state, int depth = 0) {
  if (has_wm_state(d, w, wm_state)) return w;
  if (depth == 3) return 0;
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root_back, &parent, &children, &count) != 0 && children != nullptr) {
    for (unsigned i = count; i-- > 0 && found == 0;)
      found = client_of(d, children[i], wm_state, depth + 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Four CARDINALs: left, right, top, bottom.
std::array<long, 4> extents(Display* d, Window w, Atom property) {
  std::array<long, 4> out{};
  auto values = long_property(d, w, property, XA_CARDINAL);
  if (values && values->size() >= 4) {
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<long>((*values)[i]);
  }
  return out;
}

}  // namespace

int front_windows(std::uint32_t own_pid, tovri_desktop_window_fn visit, void* context) {
  Query query;
  if (query.display == nullptr) return 0;
  Display* d = query.display;
  const Atom wm_state = atom(d, "_NET_WM_STATE");
  const Atom hidden = atom(d, "_NET_WM_STATE_HIDDEN");
  const Atom window_type = atom(d, "_NET_WM_WINDOW_TYPE");
  const std::vector<Atom> tool_types = {
      atom(d, "_NET_WM_WINDOW_TYPE_UTILITY"),    atom(d, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
      atom(d, "_NET_WM_WINDOW_TYPE_MENU"),       atom(d, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"),
      atom(d, "_NET_WM_WINDOW_TYPE_POPUP_MENU"), atom(d, "_NET_WM_WINDOW_TYPE_TOOLTIP"),
      atom(d, "_NET_WM_WINDOW_TYPE_COMBO"),      atom(d, "_NET_WM_WINDOW_TYPE_DND"),
      atom(d, "_NET_WM_WINDOW_TYPE_DOCK"),       atom(d, "_NET_WM_WINDOW_TYPE_DESKTOP"),
      atom(d, "_NET_WM_WINDOW_TYPE_SPLASH"),     atom(d, "_NET_WM_WINDOW_TYPE_NOTIFICATION")};
  const Atom pid = atom(d, "_NET_WM_PID");
  const Atom frame_extents = atom(d, "_NET_FRAME_EXTENTS");
  const Atom shadow_extents = atom(d, "_GTK_FRAME_EXTENTS");

  const Atom wm_state_atom = atom(d, "WM_STATE");

  bool listed = true;
  const std::vector<Window> order = stacking_order(d, query.root, listed);
  const bool marked = !listed && std::any_of(order.begin(), order.end(), [&](Window w) {
    return client_of(d, w, wm_state_atom) != 0;
  });
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Window outer = *it;
    tovri_desktop_window record{};
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, outer, &attributes) == 0) continue;  // gone already
    // A frame of the window manager: the program's window inside says what it is; a frame with
    // none inside is no program's.
    Window w = outer;
    if (marked) {
      w = client_of(d, outer, wm_state_atom);
      if (w == 0) continue;
    }
    const bool framed = w != outer;
    record.visible = attributes.map_state == IsViewable;
    if (record.visible) {
      auto state = long_property(d, w, wm_state, XA_ATOM);
      record.minimised = state && std::find(state->begin(), state->end(), hidden) != state->end();
    }
    if (record.visible && !record.minimised) {
      // Popups that bypass the window manager (menus, tooltips) are never programs' windows.
      auto types = long_property(d, w, window_type, XA_ATOM);
      record.tool = attributes.override_redirect || (types && has_any(*types, tool_types));
    }
    if (record.visible && !record.minimised && !record.tool) {
      auto owner = long_property(d, w, pid, XA_CARDINAL);
      record.own_process = own_pid != 0 && owner && !owner->empty() && (*owner)[0] == own_pid;
    }
    if (record.visible && !record.minimised && !record.tool && !record.own_process) {
      int x = 0, y = 0;
      Window child = 0;
      if (XTranslateCoordinates(d, outer, query.root, 0, 0, &x, &y, &child) != 0) {
        // The window manager's frame around it, less the shadow a toolkit draws inside it; a
        // frame read itself is all of the frame.
        const auto frame = framed ? std::array<long, 4>{} : extents(d, w, frame_extents);
        const auto shadow = extents(d, w, shadow_extents);
        record.has_bounds = 1;
        record.left = static_cast<std::int32_t>(x - frame[0] + shadow[0]);
        record.right = static_cast<std::int32_t>(x + attributes.width + frame[1] - shadow[1]);
        record.top = static_cast<std::int32_t>(y - frame[2] + shadow[2]);
        record.bottom = static_cast<std::int32_t>(y + attributes.height + frame[3] - shadow[3]);
      }
    }
    if (visit(context, &record) == 0) break;
  }
  return 1;
}

}  // namespace tovri::x11
