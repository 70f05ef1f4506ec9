/* The floor of a plain WebKitGTK window, for the benches to compare the pet against: one
 * transparent, undecorated, always-on-top window whose page redraws a 48 x 44 canvas four times a
 * second. Prints "drawn" on standard output once the first frame has been painted.
 * Usage: webkit_reference [width height] (default 144 132, the pet's window at size 3) */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static const char PAGE[] =
    "<!doctype html><html><body style='margin:0;background:transparent'>"
    "<canvas id=c width=48 height=44 style='width:100%;height:100%;image-rendering:pixelated'>"
    "</canvas><script>"
    "const g = document.getElementById('c').getContext('2d'); let n = 0;"
    "function draw() { g.clearRect(0, 0, 48, 44); g.fillStyle = '#e8a050';"
    "  g.fillRect(8, 10 + (n++ % 2), 32, 30); }"
    "draw(); setInterval(draw, 250);"
    "requestAnimationFrame(() => requestAnimationFrame(() =>"
    "  window.webkit.messageHandlers.drawn.postMessage(1)));"
    "</script></body></html>";

static void on_drawn(WebKitUserContentManager *manager, WebKitJavascriptResult *result,
                     gpointer data) {
  (void)manager;
  (void)result;
  (void)data;
  printf("drawn\n");
  fflush(stdout);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  int width = argc >= 3 ? atoi(argv[1]) : 144;
  int height = argc >= 3 ? atoi(argv[2]) : 132;

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_widget_set_app_paintable(window, TRUE);
  GdkScreen *screen = gtk_widget_get_screen(window);
  GdkVisual *visual = gdk_screen_get_rgba_visual(screen);
  if (visual != NULL) gtk_widget_set_visual(window, visual);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::drawn", G_CALLBACK(on_drawn), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "drawn");
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(content);
  GdkRGBA clear = {0, 0, 0, 0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE, "about:blank");

  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
