// Keeping a window above the others where no window manager does: X stacks every newly mapped
// window on top, so the window raises itself again each time another top-level window is mapped.
#include "shell/gtk/gtk_shell.hpp"
// After the shell's headers: Xlib defines `Status` as a macro.
#include <gdk/gdkx.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <gdk/gdkx.h>

namespace tovri::gtk {

namespace {

bool manager_keeps_above(GdkScreen* screen) {
  return gdk_x11_screen_supports_net_wm_hint(screen,
                                             gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE"));
}

GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  const auto* event = static_cast<const XEvent*>(xevent);
  // Menus and tooltips (the pet's own context menu among them) stay above the window.
  if (event->type != MapNotify || event->xmap.override_redirect) return GDK_FILTER_CONTINUE;
  auto* widget = static_cast<GtkWidget*>(data);
  GdkWindow* own = gtk_widget_get_window(widget);
  if (own == nullptr || !gtk_widget_get_mapped(widget)) return GDK_FILTER_CONTINUE;
  if (event->xmap.window == GDK_WINDOW_XID(own)) return GDK_FILTER_CONTINUE;
  // Asked at each map: a window manager may start or end while the pet runs.
  if (manager_keeps_above(gtk_widget_get_screen(widget))) return GDK_FILTER_CONTINUE;
  gdk_window_raise(own);
  return GDK_FILTER_CONTINUE;
}

void on_destroy(GtkWidget* widget, gpointer) {
  GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(widget));
  gdk_window_remove_filter(root, on_root_event, widget);
}

}  // namespace

void keep_above_without_manager(GtkWidget* widget) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  if (!GDK_IS_X11_SCREEN(screen)) return;
  GdkWindow* root = gdk_screen_get_root_window(screen);
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_SUBSTRUCTURE_MASK));
  gdk_window_add_filter(root, on_root_event, widget);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), nullptr);
}

}  // namespace tovri::gtk
