/* The floor of a plain WebKitGTK window, for the benches to compare the pet against: one
 * transparent, undecorated, always-on-top window whose page redraws a 48 x 44 canvas four times a
 * second. Prints "drawn" on standard output once the first frame has been painted.
 * Usage: webkit_reference [--gl never|always] [width height] (default 144 132, the pet's window at
 * size 3). --gl sets WebKit's hardware acceleration policy (default: WebKit's own). SIGUSR1 starts
 * and stops walking: the window moved 12 times a second, 2 px a move, as a walking pet moves. */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

static GtkWindow *walker;
static guint walk_timer;
static int walk_x, walk_dir = 1;

static gboolean walk_step(gpointer data) {
  (void)data;
  if (walk_x >= 600) walk_dir = -1;
  if (walk_x <= 0) walk_dir = 1;
  walk_x += 2 * walk_dir;
  gtk_window_move(walker, walk_x, 0);
  return G_SOURCE_CONTINUE;
}

static gboolean toggle_walk(gpointer data) {
  (void)data;
  if (walk_timer != 0) {
    g_source_remove(walk_timer);
    walk_timer = 0;
  } else {
    walk_timer = g_timeout_add(1000 / 12, walk_step, NULL);
  }
  return G_SOURCE_CONTINUE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  const char *gl = NULL;
  if (argc >= 3 && strcmp(argv[1], "--gl") == 0) {
    gl = argv[2];
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (gl != NULL && strcmp(gl, "never") != 0 && strcmp(gl, "always") != 0) {
    fprintf(stderr, "webkit_reference: --gl takes never or always\n");
    return 2;
  }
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
  if (gl != NULL) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        strcmp(gl, "never") == 0 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  }
  GdkRGBA clear = {0, 0, 0, 0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE, "about:blank");

  walker = GTK_WINDOW(window);
  g_unix_signal_add(SIGUSR1, toggle_walk, NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
