// The window facility's handlers: window operations and monitor queries. GTK works in logical
// pixels; the pages get physical ones (logical times the scale factor) and set positions and sizes
// in logical ones.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "shell/gtk/facility.hpp"
#include "shell/descriptors/window.hpp"

namespace tovri::gtk {

namespace {

Json point(double x, double y) { return Json{{"x", x}, {"y", y}}; }
Json extent(double w, double h) { return Json{{"width", w}, {"height", h}}; }

Json monitor_record(GdkMonitor* monitor, int index) {
  if (monitor == nullptr) return nullptr;
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle whole;
  gdk_monitor_get_geometry(monitor, &whole);
  const GdkRectangle work = work_area_of(monitor);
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

GdkMonitor* window_monitor(WebWindow& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (w.place.known()) return monitor_at(display, w.place.client());
  if (gdk_window != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w.window))) {
    return gdk_display_get_monitor_at_window(display, gdk_window);
  }
  int x = 0, y = 0;
  gtk_window_get_position(w.window, &x, &y);
  return gdk_display_get_monitor_at_point(display, x, y);
}

// From the place kept while mapped; read from X only in the moment between the map and its
// notice, and from GTK's own idea while unmapped.
void outer_rect(WebWindow& w, int& x, int& y, int& width, int& height) {
  if (w.place.known()) {
    const PlaceRect outer = w.place.outer_rect();
    x = outer.x, y = outer.y, width = outer.width, height = outer.height;
    return;
  }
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

void inner_origin(WebWindow& w, int& x, int& y) {
  if (w.place.known()) {
    x = w.place.client().x, y = w.place.client().y;
    return;
  }
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk_window != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w.window))) {
    gdk_window_get_origin(gdk_window, &x, &y);
    return;
  }
  gtk_window_get_position(w.window, &x, &y);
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
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
}

namespace {

// Queries that need no window.

void cursor_position(const FacilityCall& call) {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return call.reply.error("no pointer device");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  call.reply.ok(point(x * scale, y * scale));
}

void primary_monitor(const FacilityCall& call) {
  GdkDisplay* display = gdk_display_get_default();
  call.reply.ok(monitor_json(display, gdk_display_get_primary_monitor(display)));
}

void available_monitors(const FacilityCall& call) {
  GdkDisplay* display = gdk_display_get_default();
  Json list = Json::array();
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i)
    list.push_back(monitor_record(gdk_display_get_monitor(display, i), i));
  call.reply.ok(list);
}

// Operations on one window: the calling one, or the one `label` names.

using WindowHandler = void (*)(const FacilityCall& call, WebWindow& w);

template <WindowHandler handler>
void on_window(const FacilityCall& call) {
  std::string label = call.label;
  if (auto named = call.args.find("label"); named != call.args.end() && named->is_string()) {
    label = named->get<std::string>();
  }
  WebWindow* w = find_window(call.shell, label);
  if (w == nullptr) return call.reply.error("window not found");
  handler(call, *w);
}

int scale_of(WebWindow& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

void scale_factor(const FacilityCall& call, WebWindow& w) { call.reply.ok(scale_of(w)); }

void inner_position(const FacilityCall& call, WebWindow& w) {
  int x = 0, y = 0;
  inner_origin(w, x, y);
  call.reply.ok(point(x * scale_of(w), y * scale_of(w)));
}

void outer_position(const FacilityCall& call, WebWindow& w) {
  int x, y, width, height;
  outer_rect(w, x, y, width, height);
  call.reply.ok(point(x * scale_of(w), y * scale_of(w)));
}

void inner_size(const FacilityCall& call, WebWindow& w) {
  int width = 0, height = 0;
  gtk_window_get_size(w.window, &width, &height);
  call.reply.ok(extent(width * scale_of(w), height * scale_of(w)));
}

void outer_size(const FacilityCall& call, WebWindow& w) {
  int x, y, width, height;
  outer_rect(w, x, y, width, height);
  call.reply.ok(extent(width * scale_of(w), height * scale_of(w)));
}

void current_monitor(const FacilityCall& call, WebWindow& w) {
  call.reply.ok(monitor_json(gdk_display_get_default(), window_monitor(w)));
}

void show(const FacilityCall& call, WebWindow& w) {
  gtk_widget_show(GTK_WIDGET(w.window));
  call.reply.ok(nullptr);
}

void hide(const FacilityCall& call, WebWindow& w) {
  gtk_widget_hide(GTK_WIDGET(w.window));
  call.reply.ok(nullptr);
}

void focus(const FacilityCall& call, WebWindow& w) {
  // Shown by the present itself, so the map already carries the user's time.
  gtk_window_present_with_time(w.window, user_choice_time(w.window));
  // mutter focuses a window mapped with a newer time than the focused one's but may leave it
  // below that one; it raises a focused window that asks.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk_window != nullptr) gdk_window_raise(gdk_window);
  call.reply.ok(nullptr);
}

void unminimize(const FacilityCall& call, WebWindow& w) {
  gtk_window_deiconify(w.window);
  call.reply.ok(nullptr);
}

void make_unfocusable(const FacilityCall& call, WebWindow& w) {
  gtk_window_set_accept_focus(w.window, FALSE);
  keep_unfocused_above(GTK_WIDGET(w.window));
  call.reply.ok(nullptr);
}

void set_position(const FacilityCall& call, WebWindow& w) {
  auto args = read_args<PositionArgs>(call);
  if (!args) return call.reply.error(args.error());
  // Answered false where the window stays where the compositor keeps it: the page then believes
  // the place it reads back, and moves nothing by itself.
  if (manager_ignores_moves(gtk_widget_get_screen(GTK_WIDGET(w.window)))) {
    read_place_now(w);
    return call.reply.ok(false);
  }
  const PlacePoint asked{static_cast<int>(std::lround(args->x)),
                         static_cast<int>(std::lround(args->y))};
  // Not told back to the page once the window stands there: the page knows where it asked.
  w.place.asked(asked);
  gtk_window_move(w.window, asked.x, asked.y);
  expect_place_change(w);
  call.reply.ok(true);
}

// The buttons held now, from the display server: they go up under a window manager's move too,
// whose release the window never gets (X11; XWayland hands it over as the pointer comes back).
GdkModifierType buttons_held(GtkWidget* widget) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkModifierType held{};
  if (pointer != nullptr)
    gdk_device_get_state(pointer, gtk_widget_get_window(widget), nullptr, &held);
  return held;
}

// A window manager's move under way: answered once its button is let go (or the window is gone).
struct DragWatch {
  GtkShell* shell;
  std::string label;
  FacilityReply reply;
  GdkModifierType button;
};

constexpr guint DRAG_WATCH_MS = 40;

gboolean on_drag_watch(gpointer data) {
  auto& watch = *static_cast<DragWatch*>(data);
  WebWindow* w = find_window(*watch.shell, watch.label);
  if (w != nullptr && (buttons_held(GTK_WIDGET(w->window)) & watch.button) != 0) {
    return G_SOURCE_CONTINUE;
  }
  // The page reads the place back for the drop: not the last of the move's notices handled so far.
  if (w != nullptr) read_place_now(*w);
  watch.reply.ok(true);
  return G_SOURCE_REMOVE;
}

// A drag under a window manager that ignores the program's moves: its own move (X's
// _NET_WM_MOVERESIZE) carries the window instead, from the press that is still held. Answers
// false at once where it does not (the page moves the window itself), else true once the
// button is let go: the drag has ended where the window manager put the window.
void start_dragging(const FacilityCall& call, WebWindow& w) {
  const GdkEvent* press = w.last_press.event;
  // A double press comes after its single one: either carries the button and its time.
  const bool pressed =
      press != nullptr && (press->type == GDK_BUTTON_PRESS || press->type == GDK_2BUTTON_PRESS ||
                           press->type == GDK_3BUTTON_PRESS);
  const bool ignored =
      w.place.ignores_moves() || manager_ignores_moves(gtk_widget_get_screen(GTK_WIDGET(w.window)));
  if (!ignored || !pressed) return call.reply.ok(false);
  const GdkEventButton& button = press->button;
  if (button.button < 1 || button.button > 5) return call.reply.ok(false);
  const auto mask = static_cast<GdkModifierType>(GDK_BUTTON1_MASK << (button.button - 1));
  // Let go already: a move begun now would follow the pointer with no button down.
  if ((buttons_held(GTK_WIDGET(w.window)) & mask) == 0) return call.reply.ok(false);
  gtk_window_begin_move_drag(w.window, static_cast<gint>(button.button),
                             static_cast<gint>(std::lround(button.x_root)),
                             static_cast<gint>(std::lround(button.y_root)), button.time);
  g_timeout_add_full(G_PRIORITY_DEFAULT, DRAG_WATCH_MS, on_drag_watch,
                     new DragWatch{&call.shell, w.label, call.reply, mask},
                     [](gpointer data) { delete static_cast<DragWatch*>(data); });
}

void set_size(const FacilityCall& call, WebWindow& w) {
  auto args = read_args<SizeArgs>(call);
  if (!args) return call.reply.error(args.error());
  const int wi = std::max(1, static_cast<int>(std::lround(args->width)));
  const int he = std::max(1, static_cast<int>(std::lround(args->height)));
  if (w.resizable) {
    gtk_window_resize(w.window, wi, he);
  } else {
    set_fixed_size(w.window, wi, he);
  }
  expect_place_change(w);
  call.reply.ok(nullptr);
}

void set_title(const FacilityCall& call, WebWindow& w) {
  auto args = read_args<TitleArgs>(call);
  if (!args) return call.reply.error(args.error());
  gtk_window_set_title(w.window, args->title.c_str());
  call.reply.ok(nullptr);
}

void set_ignore_cursor_events(const FacilityCall& call, WebWindow& w) {
  auto args = read_args<IgnoreCursorArgs>(call);
  if (!args) return call.reply.error(args.error());
  w.ignore_cursor = args->ignore;
  apply_input_shape(w);
  call.reply.ok(nullptr);
}

void set_shape(const FacilityCall& call, WebWindow& w) {
  if (auto shaped = set_drawn_shape(w, call.args); !shaped) return call.reply.error(shaped.error());
  // A window painting with GL is never cut: its page can stop sending outlines.
  call.reply.ok(w.shapeable);
}

// Page commands and the host's own operations (show, hide, focus, unminimize, make_unfocusable).
const ModuleFacilityHandlers WINDOW_HANDLERS{
    WINDOW_FACILITY,
    {
        {"cursor_position", cursor_position},
        {"primary_monitor", primary_monitor},
        {"available_monitors", available_monitors},
        {"scale_factor", on_window<scale_factor>},
        {"inner_position", on_window<inner_position>},
        {"outer_position", on_window<outer_position>},
        {"inner_size", on_window<inner_size>},
        {"outer_size", on_window<outer_size>},
        {"current_monitor", on_window<current_monitor>},
        {"show", on_window<show>},
        {"hide", on_window<hide>},
        {"focus", on_window<focus>},
        {"unminimize", on_window<unminimize>},
        {"make_unfocusable", on_window<make_unfocusable>},
        {"set_position", on_window<set_position>},
        {"start_dragging", on_window<start_dragging>},
        {"set_size", on_window<set_size>},
        {"set_title", on_window<set_title>},
        {"set_ignore_cursor_events", on_window<set_ignore_cursor_events>},
        {"set_shape", on_window<set_shape>},
    }};

}  // namespace

}  // namespace tovri::gtk
