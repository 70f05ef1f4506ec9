// Keeping a window above the others where no window manager does: X stacks every newly mapped
// window on top, so the window raises itself again each time another top-level window is mapped.
// i3 keeps no window above (it knows no _NET_WM_STATE_ABOVE), stacks a newer floating window over
// it, and focuses the window the pointer enters whatever the window's input hint says: a window
// kept above that never takes the focus is left to itself there (override-redirect), and raised
// again whenever the window manager tells of a new stacking order (its frames are
// override-redirect themselves, so their maps say nothing).
#include "shell/gtk/gtk_shell.hpp"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <gdk/gdkx.h>

namespace tovri::gtk {

namespace {

bool manager_keeps_above(GdkScreen* screen) {
  return gdk_x11_screen_supports_net_wm_hint(screen,
                                             gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE"));
}

bool manager_runs(GdkScreen* screen) {
  return g_strcmp0(gdk_x11_screen_get_window_manager_name(screen), "unknown") != 0;
}

bool restacks_others(const XEvent* event) {
  if (event->type == MapNotify) return !event->xmap.override_redirect;
  if (event->type != PropertyNotify) return false;
  Display* display = event->xproperty.display;
  return event->xproperty.atom == XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False) ||
         event->xproperty.atom == XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
}

GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  const auto* event = static_cast<const XEvent*>(xevent);
  auto* widget = static_cast<GtkWidget*>(data);
  GdkWindow* own = gtk_widget_get_window(widget);
  if (own == nullptr || !gtk_widget_get_mapped(widget)) return GDK_FILTER_CONTINUE;
  const bool unmanaged = g_object_get_data(G_OBJECT(widget), "tovri-unmanaged") != nullptr;
  // Menus and tooltips (the pet's own context menu among them) stay above the window.
  if (unmanaged ? !restacks_others(event)
                : event->type != MapNotify || event->xmap.override_redirect) {
    return GDK_FILTER_CONTINUE;
  }
  if (event->type == MapNotify && event->xmap.window == GDK_WINDOW_XID(own)) {
    return GDK_FILTER_CONTINUE;
  }
  // Asked at each map: a window manager may start or end while the pet runs.
  if (!unmanaged && manager_keeps_above(gtk_widget_get_screen(widget))) {
    return GDK_FILTER_CONTINUE;
  }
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
  g_object_set_data(G_OBJECT(widget), "tovri-kept-above", GINT_TO_POINTER(1));
  GdkWindow* root = gdk_screen_get_root_window(screen);
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_SUBSTRUCTURE_MASK |
                                      GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, on_root_event, widget);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), nullptr);
}

// A Wayland compositor's X window manager places X windows itself: the pet stays one of its
// managed windows there, as the page expects of a window kept put.
void keep_unfocused_above(GtkWidget* widget) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  if (!GDK_IS_X11_SCREEN(screen) ||
      g_object_get_data(G_OBJECT(widget), "tovri-kept-above") == nullptr || !manager_runs(screen) ||
      manager_keeps_above(screen) || manager_ignores_moves(screen)) {
    return;
  }
  gtk_widget_realize(widget);
  // The window manager lets go of a window only as it is mapped anew.
  const bool mapped = gtk_widget_get_mapped(widget);
  if (mapped) gtk_widget_hide(widget);
  g_object_set_data(G_OBJECT(widget), "tovri-unmanaged", GINT_TO_POINTER(1));
  gdk_window_set_override_redirect(gtk_widget_get_window(widget), TRUE);
  if (mapped) gtk_widget_show(widget);
}

}  // namespace tovri::gtk
