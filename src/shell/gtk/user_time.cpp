// The time of the user's choice that brings a window up. A choice made in another program (a
// StatusNotifier tray's menu, a launcher starting the pet again) or handed on by a page reaches
// the shell after its own event is gone, and GDK would send the time of the last input it saw
// itself: older than the focused window's, so a window manager that keeps focus from being stolen
// (kwin, mutter) leaves the window behind and flags it. The choice was made just now: the X
// server's time now stands for it.
#include "shell/gtk/gtk_shell.hpp"

// Last: Xlib's macros would break the headers above.
#include <gdk/gdkx.h>

namespace tovri::gtk {

guint32 user_choice_time(GtkWindow* window) {
  const guint32 event_time = gtk_get_current_event_time();
  if (event_time != GDK_CURRENT_TIME) return event_time;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(gdk_window);
}

}  // namespace tovri::gtk
