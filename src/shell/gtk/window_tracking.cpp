// Each window's place on the screen, kept from the notices X sends anyway. A configure notice
// carries the window's new place (GDK has made it screen coordinates), so a move costs no round
// trip of ours: the frame around the window is read again only when it can have changed (the
// map, a new size, the window manager's _NET_FRAME_EXTENTS).
//
// Notices alone do not always end where the window is: a move the window manager refuses or
// undoes sends none that differs from the last one told, and a move asked together with a size
// change can reach openbox before or after GTK's deferred resize, so a new size's notice may
// tell of a place the window has already left. So once the moves and notices of a window go
// quiet, its real place (and frame) is read back once and told when the page believes another.
//
// The web view follows its window onto other monitors from the same notices, asking X where the
// window is and on which monitor, twice over: four round trips a notice, 48 a second for a
// walking pet. A notice that keeps the size and the monitor changes nothing for it, so the web
// view's handlers sit that one out.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "shell/gtk/gtk_shell.hpp"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <gdk/gdkx.h>

namespace tovri::gtk {

namespace {

PlaceRect client_now(GdkWindow* gdk_window) {
  PlaceRect client;
  gdk_window_get_origin(gdk_window, &client.x, &client.y);
  client.width = gdk_window_get_width(gdk_window);
  client.height = gdk_window_get_height(gdk_window);
  return client;
}

// GDK's own reading of the frame, which also knows window managers without _NET_FRAME_EXTENTS;
// a few round trips, so never on a move alone. GDK works the frame out from where the window
// stands as it reads: `client` must be read just before, never taken from a notice, which may
// tell of a place the window has left since (a frame 44 px tall around an undecorated window,
// and a page a size step off, for as long as the size stayed).
FrameExtents measure_frame(GdkWindow* gdk_window, PlaceRect client) {
  // weston's frame holds a drop shadow around every window, an undecorated one too: no part of
  // its place.
  GdkWMDecoration decorations{};
  if (gdk_window_get_decorations(gdk_window, &decorations) && decorations == 0 &&
      manager_ignores_moves(gdk_window_get_screen(gdk_window))) {
    return {};
  }
  GdkRectangle frame;
  // A move between the two readings skews the frame by the whole move: read again until the
  // client area stood still across the frame's reading.
  for (int tries = 0;; ++tries) {
    gdk_window_get_frame_extents(gdk_window, &frame);
    const PlaceRect after = client_now(gdk_window);
    if (after == client || tries == 3) break;
    client = after;
  }
  FrameExtents extents{client.x - frame.x, frame.x + frame.width - (client.x + client.width),
                       client.y - frame.y, frame.y + frame.height - (client.y + client.height)};
  extents.left = std::max(0, extents.left);
  extents.right = std::max(0, extents.right);
  extents.top = std::max(0, extents.top);
  extents.bottom = std::max(0, extents.bottom);
  return extents;
}

// The handlers of the window's configure notices now connected.
std::vector<gulong> configure_handlers(GtkWidget* widget) {
  const guint signal = g_signal_lookup("configure-event", GTK_TYPE_WIDGET);
  const auto match = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
  std::vector<gulong> found;
  while (gulong id = g_signal_handler_find(widget, match, signal, 0, nullptr, nullptr, nullptr)) {
    g_signal_handler_block(widget, id);
    found.push_back(id);
  }
  for (gulong id : found) g_signal_handler_unblock(widget, id);
  return found;
}

void hold_view_handlers(WebWindow& w, bool hold) {
  if (w.view_handlers_held == hold) return;
  w.view_handlers_held = hold;
  for (gulong id : w.view_handlers) {
    if (!g_signal_handler_is_connected(w.window, id)) continue;
    if (hold) {
      g_signal_handler_block(w.window, id);
    } else {
      g_signal_handler_unblock(w.window, id);
    }
  }
}

void tell(WebWindow& w, PlacePoint outer) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
  w.shell->host.moved(w.shell->host.context, w.view_id, w.label.c_str(), outer.x * scale,
                      outer.y * scale);
}

// The place just read from X, with its frame read afresh (a move between the two readings a new
// size takes can have skewed it), told if the page believes another.
void tell_real_place(WebWindow& w, GdkWindow* gdk_window, const PlaceRect& client) {
  if (auto outer = w.place.settled(client, measure_frame(gdk_window, client))) tell(w, *outer);
}

// How long the window must be left alone before its real place is read back: longer than a
// window manager takes to answer a request, shorter than a user notices a wrong place.
constexpr std::int64_t SETTLE_US = 250'000;

gboolean on_settle(gpointer data) {
  auto& w = *static_cast<WebWindow*>(data);
  const std::int64_t quiet = g_get_monotonic_time() - w.last_stir;
  if (quiet < SETTLE_US) {
    w.settle_source =
        g_timeout_add(static_cast<guint>((SETTLE_US - quiet) / 1000) + 1, on_settle, &w);
    return G_SOURCE_REMOVE;
  }
  w.settle_source = 0;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk_window == nullptr || !w.place.known()) return G_SOURCE_REMOVE;
  const PlaceRect client = client_now(gdk_window);
  if (w.place.waiting() && !w.place.answers(client) && !w.settle_doubt) {
    // A window manager slowed by a busy machine may still be on its way: a walking pet told of a
    // place it has left would step back. Refused only if nothing stirs for another while.
    w.settle_doubt = true;
    w.settle_source = g_timeout_add(static_cast<guint>(SETTLE_US / 1000), on_settle, &w);
    return G_SOURCE_REMOVE;
  }
  w.settle_doubt = false;
  tell_real_place(w, gdk_window, client);
  return G_SOURCE_REMOVE;
}

void stir(WebWindow& w) {
  w.last_stir = g_get_monotonic_time();
  w.settle_doubt = false;
  if (w.settle_source == 0) {
    w.settle_source = g_timeout_add(static_cast<guint>(SETTLE_US / 1000), on_settle, &w);
  }
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& w = *static_cast<WebWindow*>(data);
  if (w.settle_source != 0) g_source_remove(w.settle_source);
  w.settle_source = 0;
}

gboolean on_map_event(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto& w = *static_cast<WebWindow*>(data);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  const PlaceRect client = client_now(gdk_window);
  tell(w, w.place.mapped(client, measure_frame(gdk_window, client)));
  // A compositor that places the window itself moves its frame after the map and tells the
  // window nothing of it (weston): read the place back once that is done.
  if (manager_ignores_moves(gtk_widget_get_screen(widget))) stir(w);
  return FALSE;
}

gboolean on_unmap_event(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WebWindow*>(data)->place.unmapped();
  return FALSE;
}

// Runs first of the window's configure handlers: connected before the web view is added.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto& w = *static_cast<WebWindow*>(data);
  hold_view_handlers(w, false);
  if (!w.place.known()) return FALSE;  // the map tells where it stands
  stir(w);
  const PlaceRect client{event->x, event->y, event->width, event->height};
  const PlaceRect before = w.place.seen_client();
  // A new size can come with other decorations (a maximised frame loses its borders).
  const bool resized = client.width != before.width || client.height != before.height;
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  const FrameExtents frame =
      resized ? measure_frame(gdk_window, client_now(gdk_window)) : w.place.frame();
  if (auto outer = w.place.configured(client, frame)) tell(w, *outer);
  if (!resized) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    hold_view_handlers(w, monitor_at(display, client) == monitor_at(display, before));
  }
  return FALSE;
}

gboolean on_property(GtkWidget* widget, GdkEventProperty* event, gpointer data) {
  auto& w = *static_cast<WebWindow*>(data);
  if (!w.place.known() || event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) {
    return FALSE;
  }
  // Rare, so read afresh: the window itself may move in the new frame before its notice comes.
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  const PlaceRect client = client_now(gdk_window);
  if (auto outer = w.place.configured(client, measure_frame(gdk_window, client))) tell(w, *outer);
  return FALSE;
}

}  // namespace

bool manager_ignores_moves(GdkScreen* screen) {
  if (!GDK_IS_X11_SCREEN(screen)) return false;
  return tovri::manager_ignores_moves(gdk_x11_screen_get_window_manager_name(screen));
}

GdkMonitor* monitor_at(GdkDisplay* display, const PlaceRect& client) {
  const GdkRectangle window{client.x, client.y, client.width, client.height};
  GdkMonitor* best = nullptr;
  int most = 0;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle geometry, common;
    gdk_monitor_get_geometry(monitor, &geometry);
    if (gdk_rectangle_intersect(&window, &geometry, &common) &&
        common.width * common.height > most) {
      best = monitor;
      most = common.width * common.height;
    }
  }
  if (best != nullptr) return best;
  return gdk_display_get_monitor_at_point(display, client.x + client.width / 2,
                                          client.y + client.height / 2);
}

void track_window_place(WebWindow& w) {
  GtkWidget* widget = GTK_WIDGET(w.window);
  // The frame's extents are a property of the window: its changes come as property notices.
  gtk_widget_add_events(widget, GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(widget, "map-event", G_CALLBACK(on_map_event), &w);
  g_signal_connect(widget, "unmap-event", G_CALLBACK(on_unmap_event), &w);
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), &w);
  g_signal_connect(widget, "property-notify-event", G_CALLBACK(on_property), &w);
  // Before the window's record goes with it.
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), &w);
  // Until the web view is added: the handlers that are not its own.
  w.view_handlers = configure_handlers(widget);
}

void expect_place_change(WebWindow& w) {
  if (w.place.known()) stir(w);
}

void read_place_now(WebWindow& w) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (gdk_window == nullptr || !w.place.known()) return;
  tell_real_place(w, gdk_window, client_now(gdk_window));
}

void note_view_handlers(WebWindow& w) {
  const std::vector<gulong> before = std::move(w.view_handlers);
  w.view_handlers.clear();
  for (gulong id : configure_handlers(GTK_WIDGET(w.window))) {
    if (std::find(before.begin(), before.end(), id) == before.end()) w.view_handlers.push_back(id);
  }
}

}  // namespace tovri::gtk
