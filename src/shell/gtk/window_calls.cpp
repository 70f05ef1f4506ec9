// Window operations and monitor queries. GTK works in logical pixels; the pages get physical ones
// (logical times the scale factor) and set positions and sizes in logical ones.
#include <cmath>

#include "shell/gtk/gtk_shell.hpp"

namespace tovri::gtk {

namespace {

// JSON builders for {"x", "y"} points and {"width", "height"} extents.
Json point(double x, double y) { return Json{{"x", x}, {"y", y}}; }
Json extent(double w, double h) { return Json{{"width", w}, {"height", h}}; }

// Describes a monitor in physical pixels by multiplying GDK's logical geometry and work area by
// its integer scale. For example, a 1920×1080 monitor at scale 2 reports 3840×2160. The name is
// the model, or "monitor-" plus the index when the model is missing or empty. A null monitor
// yields JSON null.
Json monitor_record(GdkMonitor* monitor, int index) {
  if (monitor == nullptr) return nullptr;
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle whole, work;
  gdk_monitor_get_geometry(monitor, &whole);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  std::string name = model && *model ? model : "monitor-" + std::to_string(index);
  return Json{{"name", name},
              {"scaleFactor", scale},
              {"position", point(whole.x * scale, whole.y * scale)},
              {"size", extent(whole.width * scale, whole.height * scale)},
              {"workArea",
               {{"position", point(work.x * scale, work.y * scale)},
                {"size", extent(work.width * scale, work.height * scale)}}}};
}

// Falls back to index 0 when the monitor is not among the display's monitors.
int monitor_index(GdkDisplay* display, GdkMonitor* monitor) {
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (gdk_display_get_monitor(display, i) == monitor) return i;
  }
  return 0;
}

Json monitor_json(GdkDisplay* display, GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  return monitor_record(monitor, monitor_index(display, monitor));
}

// A mapped window asks GDK which monitor holds it. Otherwise the monitor under GTK's recorded
// window position is used.
GdkMonitor* window_monitor(WebWindow& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk_window != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w.window))) {
    return gdk_display_get_monitor_at_window(display, gdk_window);
  }
  int x = 0, y = 0;
  gtk_window_get_position(w.window, &x, &y);
  return gdk_display_get_monitor_at_point(display, x, y);
}

// Reads a required, finite number. On failure it writes a message such as "invalid args `x` for
// command `set_position`: expected a number" into error and returns false.
bool number_arg(const Json& args, const char* key, double& out, const std::string& op,
                std::string& error) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) {
    error = std::string("invalid args `") + key + "` for command `" + op + "`: expected a number";
    return false;
  }
  out = it->get<double>();
  if (!std::isfinite(out)) {
    error = std::string("invalid args `") + key + "` for command `" + op + "`: not finite";
    return false;
  }
  return true;
}

// A mapped window reports its frame extents, which include the window manager's decorations. An
// unmapped one falls back to GTK's position and size.
void outer_rect(WebWindow& w, int& x, int& y, int& width, int& height) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk_window != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w.window))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    x = frame.x, y = frame.y, width = frame.width, height = frame.height;
    return;
  }
  gtk_window_get_position(w.window, &x, &y);
  gtk_window_get_size(w.window, &width, &height);
}

// A mapped window gives its client area's screen origin; otherwise GTK's window position stands
// in.
void inner_origin(WebWindow& w, int& x, int& y) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk_window != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w.window))) {
    gdk_window_get_origin(gdk_window, &x, &y);
    return;
  }
  gtk_window_get_position(w.window, &x, &y);
}

// An empty input region lets pointer events pass through the window; a null region restores the
// default input shape. An unrealized window is left alone, and on_realize applies the shape later.
void apply_input_shape(WebWindow& w) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk_window == nullptr) return;  // applied when realized
  if (w.ignore_cursor) {
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(gdk_window, empty, 0, 0);
    cairo_region_destroy(empty);
  } else {
    gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
  }
}

}  // namespace

void set_fixed_size(GtkWindow* window, int width, int height) {
  // A GtkWindow made non-resizable never goes below its default size and pins its hints to its
  // content's natural size, so a fixed size is kept here instead: GTK's own sizing stays free,
  // and hints of exactly this size keep the window manager (and the user) from changing it.
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  // The default size covers a window not yet shown; the resize brings a shown one to the new size
  // at once.
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
}

// Runs one command on the labelled window. It writes JSON text or an error message into result,
// and the return value tells which. "plugin:" commands go to call_surface, and cursor and monitor
// queries need no window. Every other command needs an existing window with the label; an unknown
// op returns false.
bool call_window(GtkShell& shell, const std::string& label, const std::string& op,
                 const Json& args, std::string& result) {
  if (op.rfind("plugin:", 0) == 0) return call_surface(shell, label, op, args, result);
  GdkDisplay* display = gdk_display_get_default();

  // Queries that need no window.
  if (op == "cursor_position") {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) {
      result = "no pointer device";
      return false;
    }
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    // The pointer position is scaled by the monitor under it, or by 1 when there is none.
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    result = point(x * scale, y * scale).dump();
    return true;
  }
  if (op == "primary_monitor") {
    result = monitor_json(display, gdk_display_get_primary_monitor(display)).dump();
    return true;
  }
  if (op == "available_monitors") {
    Json list = Json::array();
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) list.push_back(monitor_record(gdk_display_get_monitor(display, i), i));
    result = list.dump();
    return true;
  }

  WebWindow* w = find_window(shell, label);
  if (w == nullptr) {
    result = "window not found";
    return false;
  }
  GtkWidget* widget = GTK_WIDGET(w->window);
  // Results are reported in physical pixels using this scale, e.g. position 100,50 at scale 2
  // gives 200,100. set_position and set_size take their arguments unscaled.
  const int scale = gtk_widget_get_scale_factor(widget);

  if (op == "scale_factor") {
    result = Json(scale).dump();
  } else if (op == "inner_position") {
    int x = 0, y = 0;
    inner_origin(*w, x, y);
    result = point(x * scale, y * scale).dump();
  } else if (op == "outer_position") {
    int x, y, width, height;
    outer_rect(*w, x, y, width, height);
    result = point(x * scale, y * scale).dump();
  } else if (op == "inner_size") {
    int width = 0, height = 0;
    gtk_window_get_size(w->window, &width, &height);
    result = extent(width * scale, height * scale).dump();
  } else if (op == "outer_size") {
    int x, y, width, height;
    outer_rect(*w, x, y, width, height);
    result = extent(width * scale, height * scale).dump();
  } else if (op == "current_monitor") {
    result = monitor_json(display, window_monitor(*w)).dump();
  } else if (op == "show") {
    gtk_widget_show(widget);
    result = "null";
  } else if (op == "hide") {
    gtk_widget_hide(widget);
    result = "null";
  } else if (op == "focus") {
    gtk_widget_show(widget);
    gtk_window_present(w->window);
    result = "null";
  } else if (op == "unminimize") {
    gtk_window_deiconify(w->window);
    result = "null";
  } else if (op == "make_unfocusable") {
    gtk_window_set_accept_focus(w->window, FALSE);
    result = "null";
  } else if (op == "set_position") {
    double x = 0, y = 0;
    if (!number_arg(args, "x", x, op, result) || !number_arg(args, "y", y, op, result)) return false;
    // Coordinates are rounded to the nearest integer, so 10.5 becomes 11.
    gtk_window_move(w->window, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    result = "null";
  } else if (op == "set_size") {
    double width = 0, height = 0;
    if (!number_arg(args, "width", width, op, result) ||
        !number_arg(args, "height", height, op, result)) {
      return false;
    }
    // Sizes below 1 after rounding become 1.
    const int wi = std::max(1, static_cast<int>(std::lround(width)));
    const int he = std::max(1, static_cast<int>(std::lround(height)));
    if (w->resizable) {
      gtk_window_resize(w->window, wi, he);
    } else {
      // A non-resizable window gets new fixed hints, since its old minimum and maximum name the
      // old size.
      set_fixed_size(w->window, wi, he);
    }
    result = "null";
  } else if (op == "set_title") {
    auto it = args.find("title");
    if (it == args.end() || !it->is_string()) {
      result = "invalid args `title` for command `set_title`: expected a string";
      return false;
    }
    gtk_window_set_title(w->window, it->get<std::string>().c_str());
    result = "null";
  } else if (op == "set_ignore_cursor_events") {
    auto it = args.find("ignore");
    if (it == args.end() || !it->is_boolean()) {
      result = "invalid args `ignore` for command `set_ignore_cursor_events`: expected a boolean";
      return false;
    }
    // Stored so on_realize can apply it to a window that is not yet realized.
    w->ignore_cursor = it->get<bool>();
    apply_input_shape(*w);
    result = "null";
  } else if (op == "set_shape") {
    return set_drawn_shape(*w, args, result);
  } else {
    result = "command plugin:window|" + op + " not found";
    return false;
  }
  return true;
}

}  // namespace tovri::gtk
