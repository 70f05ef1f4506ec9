// Each monitor's work area, from what X says of the panels: the struts of the windows on the
// screen and the window manager's _NET_WORKAREA, with GTK's own answer (which only the primary
// monitor's, or mutter's per-monitor list, narrows). The arithmetic is shell/work_area.hpp's.
//
// The work area is asked for several times a second while the pet perches, and reading every
// window's struts takes a round trip each: what was read is kept for a moment.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/work_area.hpp"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

namespace tovri::gtk {

namespace {

// Longer than the perch poll's 250 ms, shorter than a panel takes to come up and be noticed.
constexpr std::int64_t KEEP_US = 1'000'000;

struct ScreenFacts {
  std::int64_t read_at = 0;
  Display* display = nullptr;
  int root_width = 0, root_height = 0;
  std::vector<Strut> struts;
  std::vector<AreaRect> wm_areas;
};

// A property of 32-bit items of one type (Xlib hands them as long, Window the same size).
template <typename Item>
std::vector<Item> property_items(Display* display, Window window, Atom property, Atom item_type,
                                 long most) {
  std::vector<Item> items;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, most, False, item_type, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && type == item_type && format == 32) {
    const auto* first = reinterpret_cast<const Item*>(data);
    items.assign(first, first + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

std::vector<long> cardinals(Display* display, Window window, Atom property) {
  return property_items<long>(display, window, property, XA_CARDINAL, 64);
}

std::vector<Window> windows_list(Display* display, Window root, Atom property) {
  return property_items<Window>(display, root, property, XA_WINDOW, 4096);
}

std::vector<Window> children_of(Display* display, Window window) {
  std::vector<Window> found;
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root_back, &parent, &children, &count) != 0 &&
      children != nullptr) {
    found.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The windows that may hold struts: the window manager's client list, and the root's own
// children (docks a window manager does not list, or no window manager at all). One that
// publishes no work area may also keep its docks in frames of its own (i3): their children too.
std::vector<Window> strut_candidates(Display* display, Window root, bool framed_docks) {
  std::vector<Window> windows =
      windows_list(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False));
  const std::vector<Window> top = children_of(display, root);
  auto add = [&windows](Window w) {
    if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
  };
  for (Window w : top) add(w);
  if (framed_docks) {
    for (Window w : top) {
      for (Window child : children_of(display, w)) add(child);
    }
  }
  return windows;
}

void read_facts(ScreenFacts& facts, Display* display) {
  const Window root = DefaultRootWindow(display);
  facts.display = display;
  facts.root_width = DisplayWidth(display, DefaultScreen(display));
  facts.root_height = DisplayHeight(display, DefaultScreen(display));
  facts.struts.clear();
  facts.wm_areas.clear();
  const Atom partial = XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False);
  const Atom plain = XInternAtom(display, "_NET_WM_STRUT", False);
  // The current desktop's entry of _NET_WORKAREA.
  const std::vector<long> areas =
      cardinals(display, root, XInternAtom(display, "_NET_WORKAREA", False));
  const std::vector<long> desktop =
      cardinals(display, root, XInternAtom(display, "_NET_CURRENT_DESKTOP", False));
  const std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]);
  if (areas.size() >= 4 * (index + 1)) {
    const std::size_t i = 4 * index;
    facts.wm_areas.push_back({static_cast<int>(areas[i]), static_cast<int>(areas[i + 1]),
                              static_cast<int>(areas[i + 2]), static_cast<int>(areas[i + 3])});
  }
  // A window that goes away while it is read is no error worth a word.
  gdk_x11_display_error_trap_push(gdk_x11_lookup_xdisplay(display));
  for (Window window : strut_candidates(display, root, facts.wm_areas.empty())) {
    std::vector<long> values = cardinals(display, window, partial);
    if (values.empty()) values = cardinals(display, window, plain);
    auto strut = Strut::from_values(values, facts.root_width, facts.root_height);
    if (!strut) continue;
    XWindowAttributes attributes;
    // A panel's withdrawn window reserves nothing.
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
      continue;
    }
    facts.struts.push_back(*strut);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_x11_lookup_xdisplay(display));
  facts.read_at = g_get_monotonic_time();
}

const ScreenFacts& screen_facts(Display* display) {
  static ScreenFacts facts;
  if (facts.display != display || g_get_monotonic_time() - facts.read_at >= KEEP_US) {
    read_facts(facts, display);
  }
  return facts;
}

}  // namespace

GdkRectangle work_area_of(GdkMonitor* monitor) {
  GdkRectangle whole, gtk_area;
  gdk_monitor_get_geometry(monitor, &whole);
  gdk_monitor_get_workarea(monitor, &gtk_area);
  GdkDisplay* display = gdk_monitor_get_display(monitor);
  if (!GDK_IS_X11_DISPLAY(display)) return gtk_area;
  // X's pixels: GTK's are larger by the scale factor.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const auto device = [scale](const GdkRectangle& r) {
    return AreaRect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
  };
  const ScreenFacts& facts = screen_facts(gdk_x11_display_get_xdisplay(display));
  std::vector<AreaRect> wm_areas = facts.wm_areas;
  wm_areas.push_back(device(gtk_area));
  const AreaRect area =
      monitor_work_area(device(whole), facts.root_width, facts.root_height, facts.struts, wm_areas);
  return {area.x / scale, area.y / scale, area.width / scale, area.height / scale};
}

GdkPoint centred_on_primary(GdkDisplay* display, int width, int height) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {0, 0};
  const GdkRectangle area = work_area_of(monitor);
  // A window larger than the area keeps its top left corner on it.
  return {area.x + std::max(0, (area.width - width) / 2),
          area.y + std::max(0, (area.height - height) / 2)};
}

}  // namespace tovri::gtk
