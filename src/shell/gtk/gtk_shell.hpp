#pragma once
// The GTK module's own state: the loop, the web context and the windows by label.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shell/gtk/page_socket.hpp"
#include "shell/module_abi.h"
#include "shell/window_place.hpp"
#include "text/result.hpp"

struct _XDisplay;  // Xlib's Display, kept out of the headers above

namespace tovri::gtk {

using Json = nlohmann::json;

struct GtkShell;

// The last button press on a view: a menu the page pops up in answer to it is given it, so a
// button held a moment and let go over the menu leaves the menu open, as GTK does for its own.
struct LastPress {
  GdkEvent* event = nullptr;
  gint64 at = 0;  // g_get_monotonic_time when it came
  LastPress() = default;
  LastPress(const LastPress&) = delete;
  LastPress& operator=(const LastPress&) = delete;
  ~LastPress() {
    if (event != nullptr) gdk_event_free(event);
  }
};

// What a cut window shows (window_shape.cpp): the last paints as they reached the window, and the
// X shape set from them.
struct WindowCut {
  cairo_surface_t* painted = nullptr;  // the window's pixels as painted, where the shape holds them
  cairo_region_t* shape = nullptr;     // logical pixels; none: not cut
  guint repaint =
      0;  // a new outline's own paint, unless its frame's comes first (window_shape.cpp)
  WindowCut() = default;
  WindowCut(const WindowCut&) = delete;
  WindowCut& operator=(const WindowCut&) = delete;
  ~WindowCut() {
    if (repaint != 0) g_source_remove(repaint);
    if (painted != nullptr) cairo_surface_destroy(painted);
    if (shape != nullptr) cairo_region_destroy(shape);
  }
};

struct WebWindow {
  GtkShell* shell = nullptr;
  std::string label;
  std::uint64_t view_id = 0;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool resizable = true;
  unsigned functions = 0;  // GdkWMFunction the window manager may offer; 0: all
  bool ignore_cursor = false;
  bool transparent = false;
  bool shapeable =
      false;  // a transparent window painting without GL, so it can be cut to its outline
  std::vector<cairo_rectangle_int_t> drawn;  // the page's drawn outline, logical pixels
  WindowCut cut;
  WindowPlace place;           // where it stands while mapped, logical pixels (window_tracking.cpp)
  guint settle_source = 0;     // the read of the real place once moves go quiet
  std::int64_t last_stir = 0;  // monotonic µs of the last move asked or notice seen
  bool settle_doubt = false;   // the last read found the window short of a move asked for
  std::vector<gulong> view_handlers;  // the web view's own, of the window's configure notices
  bool view_handlers_held = false;    // blocked for the notice being handled
  bool page_channel = false;  // the page's extension takes the host's scripts (page_channel.cpp)
  std::unique_ptr<PageSocket> page_socket;  // offered to the extension once it is there
  bool scripts_by_socket = false;           // the extension reads the host's scripts from it
  LastPress last_press;                     // native_menu.cpp
};

struct GtkShell {
  tovri_shell_host host{};
  std::thread::id loop_thread;
  std::atomic<bool> ended{false};
  std::atomic<int> exit_code{0};
  WebKitWebContext* context = nullptr;
  std::string scheme;  // "tovri"
  std::string origin;  // "tovri://localhost"
  std::uint64_t next_view = 1;
  std::map<std::string, WebWindow*> windows;  // by label
  Json
      updater_settings;  // the updater's endpoints, key, running version, executable and process id
};

// Copies `text` into memory the caller frees with the module's `free_text`.
char* copy_text(const std::string& text);

// Window building and the web views (web_windows.cpp).
void setup_web_context(GtkShell& shell, const Json& options);
Result<std::uint64_t> build_web_window(GtkShell& shell, const Json& spec);
WebWindow* find_window(GtkShell& shell, const std::string& label);
// A post of the page bridge, to the host with the view's address (checked there).
void deliver_page_post(WebWindow& w, const char* text);
// Keeps the view's last button press for the menus it pops up (native_menu.cpp).
void keep_last_press(WebWindow& w);
// WebKit's context menu cut to its editing entries (view_context_menu.cpp).
void trim_context_menu(WebWindow& w);

// The host's scripts into the pages (page_channel.cpp): the extension's folder given to the web
// context before any view, each view watched for its extension, and a script run in a view.
void use_page_channel(GtkShell& shell);
void watch_page_channel(WebWindow& w);
void run_page_script(WebWindow& w, const char* script);

// Keeps `w.place` and tells the host of moves (window_tracking.cpp): track before the web view is
// added to the window, note the view's handlers after.
void track_window_place(WebWindow& w);
void note_view_handlers(WebWindow& w);
// A move or resize was asked for: the real place is read back once things go quiet.
void expect_place_change(WebWindow& w);
// The real place read from X at once, told if the page believes another: where GDK still holds
// notices of the way there (it hands out one an iteration), the place kept is behind.
void read_place_now(WebWindow& w);
// Whether the screen's window manager ignores the program's moves (window_tracking.cpp).
bool manager_ignores_moves(GdkScreen* screen);
// The monitor holding most of the client rectangle, as GDK picks it, without asking X.
GdkMonitor* monitor_at(GdkDisplay* display, const PlaceRect& client);

// The monitor's work area, GTK's pixels: less the panels' strips on it (work_areas.cpp).
GdkRectangle work_area_of(GdkMonitor* monitor);
// Where a window of this size stands centred on the primary monitor's work area.
GdkPoint centred_on_primary(GdkDisplay* display, int width, int height);

// Raises an always-on-top window over every window mapped after it while no window manager keeps
// it above (keep_above.cpp).
void keep_above_without_manager(GtkWidget* widget);
// A window kept above that is to take no focus: left unmanaged where the window manager keeps
// nothing above (i3), so it neither sinks under newer windows nor is focused by the pointer.
void keep_unfocused_above(GtkWidget* widget);

// The time to bring a window to the front with for a choice the user just made (user_time.cpp).
guint32 user_choice_time(GtkWindow* window);

// Keeps a window the user may not resize at exactly this size, logical pixels
// (facility_window.cpp).
void set_fixed_size(GtkWindow* window, int width, int height);

// The drawn shape of transparent windows where the screen has no compositor (window_shape.cpp).
void watch_compositing(GtkShell& shell);
void prepare_transparent_view(WebWindow& w);  // before the page loads
void apply_drawn_shape(WebWindow& w);
Status set_drawn_shape(WebWindow& w, const Json& args);
// The window manager's frames that hold the X window exactly, innermost first: they take its
// shapes (window_shape.cpp). Call inside an X error trap.
std::vector<unsigned long> frames_holding(_XDisplay* display, unsigned long xid);

// Where the window takes the pointer: nowhere while the page lets clicks through, and the frames
// holding it follow (input_shape.cpp).
void apply_input_shape(WebWindow& w);
void watch_input_frames(WebWindow& w);

}  // namespace tovri::gtk
