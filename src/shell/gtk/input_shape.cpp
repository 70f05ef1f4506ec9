// Where a window takes the pointer. While its page lets clicks through, the window's input shape
// is empty; a window manager that puts a frame of the window's own size around it (xfwm4 does,
// also with its compositor on, where no bounding shape cuts the frame) would take those clicks
// itself, so the frames holding the window take its input shape too.
#include "shell/gtk/gtk_shell.hpp"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace tovri::gtk {

namespace {

void follow_input_shape(GdkWindow* gdk_window) {
  if (!GDK_IS_X11_WINDOW(gdk_window)) return;
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const Window xid = GDK_WINDOW_XID(gdk_window);
  // The frames are the window manager's: one may go away while we look.
  GdkDisplay* gdk_display = gdk_window_get_display(gdk_window);
  gdk_x11_display_error_trap_push(gdk_display);
  for (Window frame : frames_holding(display, xid)) {
    XShapeCombineShape(display, frame, ShapeInput, 0, 0, xid, ShapeInput, ShapeSet);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

// The frame comes with the map: it takes the shape set before.
gboolean on_map_event(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto& w = *static_cast<WebWindow*>(data);
  if (w.ignore_cursor) follow_input_shape(gtk_widget_get_window(widget));
  return FALSE;
}

}  // namespace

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
  follow_input_shape(gdk_window);
}

void watch_input_frames(WebWindow& w) {
  g_signal_connect(w.window, "map-event", G_CALLBACK(on_map_event), &w);
}

}  // namespace tovri::gtk
