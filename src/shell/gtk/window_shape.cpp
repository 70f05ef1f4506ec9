// A transparent window on a screen without a compositor: X shows its clear pixels as black, so the
// window is cut (an X bounding shape) to the outline its page draws. With a compositor the window
// keeps true transparency and no shape. Compositing can start and stop while the pet runs.
#include <cmath>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/invalid_args.hpp"

namespace tovri::gtk {

namespace {

// Far more than any outline of the pet and its bubble; a bound on what a page can make us hold.
constexpr std::size_t MAX_RECTS = 4096;
constexpr double MAX_EXTENT = 1 << 15;

void on_composited_changed(GdkScreen*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  for (auto& [label, window] : shell->windows) apply_drawn_shape(*window);
}

bool whole_number(const Json& v, double low, double& out) {
  if (!v.is_number()) return false;
  out = v.get<double>();
  return std::isfinite(out) && out == std::floor(out) && out >= low && out <= MAX_EXTENT;
}

}  // namespace

void prepare_transparent_view(WebWindow& w) {
  if (!w.transparent) return;
  // WebKit's accelerated (GL) painting reaches a shaped window only where X exposes it: the rest
  // of the sprite stayed black. Painted on the processor, a transparent view keeps old pixels
  // where it turned clear: cut away by the shape, but a trail under a compositor. So the way is
  // chosen once, for the screen as it is at the start: switching while the page runs left the
  // window unpainted.
  w.shapeable = !gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(w.window)));
  if (w.shapeable) {
    WebKitSettings* settings = webkit_web_view_get_settings(w.view);
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

void apply_drawn_shape(WebWindow& w) {
  if (!w.transparent) return;
  GtkWidget* widget = GTK_WIDGET(w.window);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (gdk_window == nullptr) return;  // applied when realized
  // A view painting with GL since a composited start stays unshaped when the compositor goes:
  // a box with the pet in it rather than a black pet.
  if (!w.shapeable || gdk_screen_is_composited(gtk_widget_get_screen(widget))) {
    gdk_window_shape_combine_region(gdk_window, nullptr, 0, 0);
    return;
  }
  // Before the page's first outline this is empty: nothing is drawn yet, so nothing shows.
  cairo_region_t* region =
      cairo_region_create_rectangles(w.drawn.data(), static_cast<int>(w.drawn.size()));
  gdk_window_shape_combine_region(gdk_window, region, 0, 0);
  cairo_region_destroy(region);
}

Failure set_drawn_shape(WebWindow& w, const Json& args) {
  auto it = args.find("rects");
  if (it == args.end() || !it->is_array() || it->size() % 4 != 0) {
    return invalid_args("rects", "set_shape", "expected x, y, width, height after each other");
  }
  if (it->size() / 4 > MAX_RECTS) {
    return invalid_args("rects", "set_shape",
                        "more than " + std::to_string(MAX_RECTS) + " rectangles");
  }
  std::vector<cairo_rectangle_int_t> rects;
  rects.reserve(it->size() / 4);
  for (std::size_t i = 0; i < it->size(); i += 4) {
    double x, y, width, height;
    if (!whole_number((*it)[i], -MAX_EXTENT, x) || !whole_number((*it)[i + 1], -MAX_EXTENT, y) ||
        !whole_number((*it)[i + 2], 1, width) || !whole_number((*it)[i + 3], 1, height)) {
      return invalid_args(
          "rects", "set_shape",
          "rectangle " + std::to_string(i / 4) + " is not whole pixels with a positive size");
    }
    rects.push_back({static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                     static_cast<int>(height)});
  }
  w.drawn = std::move(rects);
  apply_drawn_shape(w);
  return std::nullopt;
}

void watch_compositing(GtkShell& shell) {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen != nullptr) {
    g_signal_connect(screen, "composited-changed", G_CALLBACK(on_composited_changed), &shell);
  }
}

}  // namespace tovri::gtk
