// A transparent window on a screen without a compositor: X shows its clear pixels as black, so the
// window is cut (an X bounding shape) to the outline its page draws. The outline comes by another
// way than the frames and reaches the shell a moment before or after the frame it belongs to, so
// the cut holds only the outline's pixels that the paints which reached the window made opaque,
// made anew by each paint (a new outline asks for one where the cut would change, unless its
// frame's paint comes first). With a compositor the window keeps true transparency and no shape.
// Compositing can start and stop while the pet runs.
#include <cmath>
#include <cstdint>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/invalid_args.hpp"

// Last: Xlib's macros would break the headers above; its Status is not ours below.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#undef Status

namespace tovri::gtk {

namespace {

// Far more than any outline of the pet and its bubble; a bound on what a page can make us hold.
constexpr std::size_t MAX_RECTS = 4096;
constexpr double MAX_EXTENT = 1 << 15;
// Painted pixels at least this opaque may show; fainter ones would show nearly black.
constexpr unsigned CUT_ALPHA = 128;
// How long a new outline waits for its frame's paint, which the page makes at the same moment but
// which reaches the window by another way, before it asks for a paint of its own.
constexpr guint OUTLINE_PAINT_WAIT_MS = 50;

bool cut_now(const WebWindow& w) {
  return w.transparent && w.shapeable &&
         !gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(w.window)));
}

void on_composited_changed(GdkScreen*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  for (auto& [label, window] : shell->windows) {
    apply_drawn_shape(*window);
    // Cut anew from a whole paint.
    if (window->transparent) gtk_widget_queue_draw(GTK_WIDGET(window->window));
  }
}

cairo_region_t* outline_region(const WebWindow& w) {
  return cairo_region_create_rectangles(w.drawn.data(), static_cast<int>(w.drawn.size()));
}

// Where the cut would change for the outline: what it holds outside it, what it lacks inside it.
cairo_region_t* cut_changes(const WebWindow& w) {
  cairo_region_t* changed =
      w.cut.shape != nullptr ? cairo_region_copy(w.cut.shape) : cairo_region_create();
  cairo_region_t* outline = outline_region(w);
  cairo_region_xor(changed, outline);
  cairo_region_destroy(outline);
  return changed;
}

gboolean repaint_outline(gpointer data) {
  auto& w = *static_cast<WebWindow*>(data);
  w.cut.repaint = 0;
  cairo_region_t* changed = cut_changes(w);
  if (!cairo_region_is_empty(changed)) gtk_widget_queue_draw_region(GTK_WIDGET(w.window), changed);
  cairo_region_destroy(changed);
  return G_SOURCE_REMOVE;
}

// The logical pixels of an ARGB picture that are opaque enough (a device pixel of a scaled
// window counts for its logical one).
cairo_region_t* opaque_region(cairo_surface_t* image, int width, int height, int scale) {
  std::vector<cairo_rectangle_int_t> runs;
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  auto opaque = [&](int x, int y) {
    for (int dy = 0; dy < scale; ++dy) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + (y * scale + dy) * stride);
      for (int dx = 0; dx < scale; ++dx) {
        if ((row[x * scale + dx] >> 24) >= CUT_ALPHA) return true;
      }
    }
    return false;
  };
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < width) {
      while (x < width && !opaque(x, y)) ++x;
      const int start = x;
      while (x < width && opaque(x, y)) ++x;
      if (x > start) runs.push_back({start, y, x - start, 1});
    }
  }
  return cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
}

// The region a paint draws, from its clip; empty when the clip is no list of rectangles.
cairo_region_t* clip_region(cairo_t* cr) {
  cairo_region_t* region = cairo_region_create();
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  if (list->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < list->num_rectangles; ++i) {
      const cairo_rectangle_t& r = list->rectangles[i];
      const int x0 = static_cast<int>(std::ceil(r.x)), y0 = static_cast<int>(std::ceil(r.y));
      const int x1 = static_cast<int>(std::floor(r.x + r.width));
      const int y1 = static_cast<int>(std::floor(r.y + r.height));
      if (x1 > x0 && y1 > y0) {
        cairo_rectangle_int_t whole{x0, y0, x1 - x0, y1 - y0};
        cairo_region_union_rectangle(region, &whole);
      }
    }
  }
  cairo_rectangle_list_destroy(list);
  return region;
}

}  // namespace

// A window manager's frame takes the window's shape only once it hears of it: until then its own
// background (black) shows where the window has just been cut away. The frames that hold the
// window exactly (no decorations: a frame, a plate in it) take it with the window's own, as the
// manager would. Asked before any shape is sent, so the shapes and the paint that follows them go
// to the server together.
std::vector<Window> frames_holding(Display* display, Window xid) {
  std::vector<Window> frames;
  Window ignored = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display, xid, &ignored, &x, &y, &width, &height, &border, &depth) == 0) {
    return frames;
  }
  for (Window inner = xid;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, inner, &root, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == 0 || parent == root || x != 0 || y != 0) break;
    unsigned pw = 0, ph = 0;
    if (XGetGeometry(display, parent, &ignored, &x, &y, &pw, &ph, &border, &depth) == 0 ||
        pw != width || ph != height) {
      break;
    }
    frames.push_back(parent);
    inner = parent;
  }
  return frames;
}

namespace {

// The window's bounding shape, set in X alone: GDK's own would also keep the window from painting
// outside it, so the paint that lets the cut widen would never come. None: not cut.
void set_x_shape(GdkWindow* gdk_window, const cairo_region_t* region) {
  if (!GDK_IS_X11_WINDOW(gdk_window)) return;
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const Window xid = GDK_WINDOW_XID(gdk_window);
  // The frames are the window manager's: one may go away while we look (GDK aborts on an
  // untrapped X error).
  GdkDisplay* gdk_display = gdk_window_get_display(gdk_window);
  gdk_x11_display_error_trap_push(gdk_display);
  const std::vector<Window> frames = frames_holding(display, xid);
  auto follow = [&] {
    for (Window frame : frames) {
      XShapeCombineShape(display, frame, ShapeBounding, 0, 0, xid, ShapeBounding, ShapeSet);
    }
  };
  if (region == nullptr) {
    XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
    follow();
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    return;
  }
  const int scale = gdk_window_get_scale_factor(gdk_window);
  std::vector<XRectangle> bands(cairo_region_num_rectangles(region));
  for (std::size_t i = 0; i < bands.size(); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, static_cast<int>(i), &r);
    bands[i] = {static_cast<short>(r.x * scale), static_cast<short>(r.y * scale),
                static_cast<unsigned short>(r.width * scale),
                static_cast<unsigned short>(r.height * scale)};
  }
  XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, bands.data(),
                          static_cast<int>(bands.size()), ShapeSet, YXBanded);
  follow();
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

// Takes `region` as the cut, and sets it when it changed.
void cut_to(WebWindow& w, cairo_region_t* region) {
  WindowCut& cut = w.cut;
  const bool same = cut.shape != nullptr && cairo_region_equal(cut.shape, region);
  if (cut.shape != nullptr) cairo_region_destroy(cut.shape);
  cut.shape = region;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (!same && gdk_window != nullptr) set_x_shape(gdk_window, region);
}

// The window's paint, made in a picture of our own first: what it draws where the paint lands is
// kept, and the cut widens to the outline's pixels it made opaque, set before the paint reaches
// the window. (A pixel the cut takes in shows the desktop until then.)
gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto& w = *static_cast<WebWindow*>(data);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
  if (!cut_now(w) || child == nullptr) return FALSE;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  if (width <= 0 || height <= 0) return FALSE;
  WindowCut& cut = w.cut;
  cairo_surface_t* frame =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
  cairo_surface_set_device_scale(frame, scale, scale);
  cairo_t* painter = cairo_create(frame);
  gtk_container_propagate_draw(GTK_CONTAINER(widget), child, painter);
  cairo_destroy(painter);

  if (cut.painted == nullptr || cairo_image_surface_get_width(cut.painted) != width * scale ||
      cairo_image_surface_get_height(cut.painted) != height * scale) {
    if (cut.painted != nullptr) cairo_surface_destroy(cut.painted);
    cut.painted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
    cairo_surface_set_device_scale(cut.painted, scale, scale);
  }
  cairo_region_t* lands = clip_region(cr);
  cairo_t* keeper = cairo_create(cut.painted);
  gdk_cairo_region(keeper, lands);
  cairo_clip(keeper);
  cairo_set_source_surface(keeper, frame, 0, 0);
  cairo_set_operator(keeper, CAIRO_OPERATOR_SOURCE);
  cairo_paint(keeper);
  cairo_destroy(keeper);
  cairo_surface_flush(cut.painted);

  // A paint that covers all the outline changes makes the outline's own paint needless.
  if (cut.repaint != 0) {
    cairo_region_t* changed = cut_changes(w);
    cairo_region_subtract(changed, lands);
    if (cairo_region_is_empty(changed)) {
      g_source_remove(cut.repaint);
      cut.repaint = 0;
    }
    cairo_region_destroy(changed);
  }
  // Pixels outside the cut lost what was painted there: only this paint's count for them.
  cairo_region_t* known = lands;
  if (cut.shape != nullptr) cairo_region_union(known, cut.shape);
  cairo_region_t* next = outline_region(w);
  cairo_region_intersect(next, known);
  cairo_region_t* opaque = opaque_region(cut.painted, width, height, scale);
  cairo_region_intersect(next, opaque);
  cairo_region_destroy(opaque);
  cairo_region_destroy(known);
  cut_to(w, next);

  cairo_save(cr);
  cairo_set_source_surface(cr, frame, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(frame);
  return TRUE;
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
    g_signal_connect(w.window, "draw", G_CALLBACK(on_draw), &w);
  }
}

void apply_drawn_shape(WebWindow& w) {
  if (!w.transparent) return;
  GtkWidget* widget = GTK_WIDGET(w.window);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (gdk_window == nullptr) return;  // applied when realized
  // A view painting with GL since a composited start stays unshaped when the compositor goes:
  // a box with the pet in it rather than a black pet.
  if (!cut_now(w)) {
    if (w.cut.shape != nullptr) cairo_region_destroy(w.cut.shape);
    w.cut.shape = nullptr;
    set_x_shape(gdk_window, nullptr);
    return;
  }
  // Before the first paint of the page's first outline this is empty: nothing shows.
  if (w.cut.shape == nullptr) w.cut.shape = cairo_region_create();
  set_x_shape(gdk_window, w.cut.shape);
}

Status set_drawn_shape(WebWindow& w, const Json& args) {
  auto it = args.find("rects");
  if (it == args.end() || !it->is_array() || it->size() % 4 != 0) {
    return Error{
        invalid_args("rects", "set_shape", "expected x, y, width, height after each other")};
  }
  if (it->size() / 4 > MAX_RECTS) {
    return Error{invalid_args("rects", "set_shape",
                              "more than " + std::to_string(MAX_RECTS) + " rectangles")};
  }
  std::vector<cairo_rectangle_int_t> rects;
  rects.reserve(it->size() / 4);
  for (std::size_t i = 0; i < it->size(); i += 4) {
    double x, y, width, height;
    if (!whole_number((*it)[i], -MAX_EXTENT, x) || !whole_number((*it)[i + 1], -MAX_EXTENT, y) ||
        !whole_number((*it)[i + 2], 1, width) || !whole_number((*it)[i + 3], 1, height)) {
      return Error{invalid_args(
          "rects", "set_shape",
          "rectangle " + std::to_string(i / 4) + " is not whole pixels with a positive size")};
    }
    rects.push_back({static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                     static_cast<int>(height)});
  }
  w.drawn = std::move(rects);
  if (!cut_now(w)) return {};
  // The cut is made anew by a paint of where it gains or loses, with whatever of the frame has
  // landed by then: the frame's own paint, which mostly follows its outline within a few
  // milliseconds, or one asked for once it is late. Sent to X once for the two, not narrowed now
  // and widened again a moment later. Until then it holds pixels the last paint made opaque:
  // nothing shows black meanwhile.
  if (w.cut.repaint == 0) w.cut.repaint = g_timeout_add(OUTLINE_PAINT_WAIT_MS, repaint_outline, &w);
  return {};
}

void watch_compositing(GtkShell& shell) {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen != nullptr) {
    g_signal_connect(screen, "composited-changed", G_CALLBACK(on_composited_changed), &shell);
  }
}

}  // namespace tovri::gtk
