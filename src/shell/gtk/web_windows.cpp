// Web-view windows: the app's own URI scheme, the page bridge's channel, navigation kept on the
// app origin, and the window settings of a window spec.
#include <libsoup/soup.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "shell/gtk/gtk_shell.hpp"

namespace tovri::gtk {

namespace {

bool on_app_origin(const GtkShell& shell, const char* uri) {
  if (uri == nullptr) return false;
  const std::string prefix = shell.origin + "/";
  return std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

// Ties one scheme request to whether it has been finished. respond sets answered, so a request is
// finished at most once. on_scheme_request reads the flag afterwards to decide whether to send its
// own 404.
struct PendingResponse {
  WebKitURISchemeRequest* request;
  bool answered = false;
};

// Callback handed to the host's serve. It ignores a second answer and a null response. Otherwise
// it finishes the request with the response's status and its standard reason phrase, a content
// type defaulting to application/octet-stream, an optional Content-Security-Policy, and
// Cache-Control: no-cache.
void respond(void* data, const tovri_shell_response* response) {
  auto* pending = static_cast<PendingResponse*>(data);
  if (pending->answered || response == nullptr) return;
  pending->answered = true;
  // The body is copied into GLib memory that the stream owns and frees with g_free, so the stream
  // does not depend on the host's buffer after this returns.
  gpointer bytes = g_memdup2(response->body ? response->body : "", response->body_size);
  GInputStream* stream =
      g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(response->body_size), g_free);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response->body_size));
  webkit_uri_scheme_response_set_status(
      answer, static_cast<guint>(response->status),
      soup_status_get_phrase(static_cast<guint>(response->status)));
  webkit_uri_scheme_response_set_content_type(
      answer, response->content_type ? response->content_type : "application/octet-stream");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (response->content_security_policy && *response->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                response->content_security_policy);
  }
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(pending->request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
}

// Serves every request for the app's scheme. A URI on the app origin goes to the host's serve with
// its path, and an empty path becomes "/". Any request still unanswered afterwards, including
// every URI off the origin, gets a plain-text 404, so each request is finished before this
// returns.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  PendingResponse pending{request};
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (on_app_origin(*shell, uri)) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    shell->host.serve(shell->host.context, path && *path ? path : "/", &pending, respond);
  }
  if (!pending.answered) {
    static const char NOT_FOUND[] = "not found";
    // sizeof NOT_FOUND - 1 drops the terminating NUL, so the body is the 9 bytes of "not found".
    tovri_shell_response response{404, "text/plain", nullptr, NOT_FOUND, sizeof NOT_FOUND - 1};
    respond(&pending, &response);
  }
}

// Response decisions pass through untouched. Every new-window request and every navigation to a
// URI outside the app origin is ignored; returning TRUE after ignore marks the decision as taken.
// FALSE leaves WebKit's default handling.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // New windows come only from the host; navigation stays on the app's own pages.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      !on_app_origin(*window->shell, uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// Receives what a page posts to the "tovri" handler. Non-string values are dropped. A string is
// copied out, forwarded with the window's identity, then freed.
void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  deliver_page_post(*static_cast<WebWindow*>(data), text ? text : "");
  g_free(text);
}

// Runs when the GTK window is destroyed. It removes the label's map entry, tells the host the
// window closed, and deletes the record, so nothing may use this WebWindow after the destroy
// signal.
void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  GtkShell* shell = window->shell;
  auto it = shell->windows.find(window->label);
  // Erased only when the entry is this record, so an entry for another window under the same label
  // stays.
  if (it != shell->windows.end() && it->second == window) shell->windows.erase(it);
  shell->host.closed(shell->host.context, window->view_id, window->label.c_str());
  delete window;
}

// On realize the GdkWindow exists, so settings that need it are applied here. These are the empty
// input shape for a window ignoring the cursor, the window-manager functions computed in
// build_web_window (0 leaves the defaults), and the drawn shape.
void on_realize(GtkWidget* widget, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (window->ignore_cursor) apply_input_shape(*window);
  if (window->functions != 0) {
    gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(window->functions));
  }
  apply_drawn_shape(*window);
}

// What the window manager may offer for a window that leaves out minimising or maximising; 0
// when it may offer everything.
unsigned window_functions(bool resizable, bool minimizable, bool maximizable, bool closable) {
  if (minimizable && maximizable) return 0;
  // Example: resizable, minimizable, not maximizable, closable gives MOVE | RESIZE | MINIMIZE |
  // CLOSE. With both minimise and maximise allowed, the function has already returned 0.
  unsigned functions = GDK_FUNC_MOVE;
  if (resizable) functions |= GDK_FUNC_RESIZE;
  if (minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (closable) functions |= GDK_FUNC_CLOSE;
  return functions;
}

// These lookups return the key's value only when it is present with the expected JSON type. A
// missing key or a wrong type, e.g. "width": "800", yields the fallback rather than an error.
double number_or(const Json& spec, const char* key, double fallback) {
  auto it = spec.find(key);
  return it != spec.end() && it->is_number() ? it->get<double>() : fallback;
}

bool flag_or(const Json& spec, const char* key, bool fallback) {
  auto it = spec.find(key);
  return it != spec.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string text_or(const Json& spec, const char* key, const std::string& fallback) {
  auto it = spec.find(key);
  return it != spec.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Accepts only a 32×32 RGBA picture: exactly 32*32*4 = 4096 bytes, with rows of 128 bytes. Any
// other length returns null, and no icon is set.
GdkPixbuf* icon_from_rgba(const std::string& rgba) {
  constexpr int SIDE = 32;
  if (rgba.size() != SIDE * SIDE * 4) return nullptr;
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, SIDE, SIDE, SIDE * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

// Hands a page's message to the host with the view id, the label and the view's current URI, or an
// empty string when the view has no URI yet.
void deliver_page_post(WebWindow& w, const char* text) {
  const char* uri = webkit_web_view_get_uri(w.view);
  w.shell->host.message(w.shell->host.context, w.view_id, w.label.c_str(), uri ? uri : "", text);
}

void setup_web_context(GtkShell& shell, const Json& options) {
  shell.scheme = text_or(options, "scheme", "tovri");
  shell.origin = shell.scheme + "://" + text_or(options, "host", "localhost");

  const std::string data_dir = text_or(options, "data_dir", "");
  WebKitWebsiteDataManager* data = nullptr;
  // With a data_dir, storage goes under data_dir/webview and the cache under
  // data_dir/webview-cache. Without one, a default web context is made.
  if (!data_dir.empty()) {
    const std::string web_data = data_dir + "/webview";
    const std::string web_cache = data_dir + "/webview-cache";
    data = webkit_website_data_manager_new("base-data-directory", web_data.c_str(),
                                           "base-cache-directory", web_cache.c_str(), nullptr);
    shell.context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
  } else {
    shell.context = webkit_web_context_new();
  }
  webkit_web_context_set_cache_model(shell.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  use_page_channel(shell);

  std::vector<std::string> languages;
  // Non-string entries are skipped. An empty or missing list leaves WebKit's own language
  // preference.
  if (auto it = options.find("languages"); it != options.end() && it->is_array()) {
    for (const auto& tag : *it) {
      if (tag.is_string()) languages.push_back(tag.get<std::string>());
    }
  }
  if (!languages.empty()) {
    std::vector<const char*> list;
    list.reserve(languages.size() + 1);
    for (const auto& tag : languages) list.push_back(tag.c_str());
    // WebKit takes a NULL-terminated array, hence the trailing nullptr. The strings stay owned by
    // languages, which outlives the call.
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(shell.context, list.data());
  }

  // The handler gets &shell as its data, so the shell must outlive every request on this context.
  webkit_web_context_register_uri_scheme(shell.context, shell.scheme.c_str(), on_scheme_request,
                                         &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.context);
  // Marked secure and CORS-enabled, so WebKit treats app-scheme pages as a secure origin and
  // applies CORS rules to them as it does for web origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, shell.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, shell.scheme.c_str());

  if (auto it = options.find("icon_rgba"); it != options.end() && it->is_string()) {
    gsize size = 0;
    // The icon arrives base64-encoded. It becomes the default icon of every GTK window only when
    // the decoded size fits icon_from_rgba.
    guchar* raw = g_base64_decode(it->get<std::string>().c_str(), &size);
    GdkPixbuf* icon = icon_from_rgba(std::string(reinterpret_cast<char*>(raw), size));
    g_free(raw);
    if (icon != nullptr) {
      gtk_window_set_default_icon(icon);
      g_object_unref(icon);
    }
  }
}

WebWindow* find_window(GtkShell& shell, const std::string& label) {
  auto it = shell.windows.find(label);
  return it == shell.windows.end() ? nullptr : it->second;
}

// Creates a window from a spec. An empty label, a duplicate label, or a URL not under the app
// origin is rejected before anything is allocated. The function then builds the GTK window and web
// view, registers the record under its label, starts loading and returns the new view id. The
// record is freed only by on_destroy.
Result<std::uint64_t> build_web_window(GtkShell& shell, const Json& spec) {
  const std::string label = text_or(spec, "label", "");
  if (label.empty()) return Error{"a window label must not be empty"};
  if (find_window(shell, label) != nullptr) {
    return Error{"a window with the label `" + label + "` already exists"};
  }
  const std::string url = text_or(spec, "url", "");
  if (!on_app_origin(shell, url.c_str())) {
    return Error{"the window `" + label + "` must show an application page"};
  }

  auto* record = new WebWindow();
  record->shell = &shell;
  record->label = label;
  // Ids come from a counter, so each window gets a new one even after an earlier window closed.
  record->view_id = shell.next_view++;
  record->resizable = flag_or(spec, "resizable", true);
  record->functions =
      window_functions(record->resizable, flag_or(spec, "minimizable", true),
                       flag_or(spec, "maximizable", true), flag_or(spec, "closable", true));

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* window = GTK_WINDOW(widget);
  record->window = window;
  gtk_window_set_title(window, text_or(spec, "title", "").c_str());

  const bool transparent = flag_or(spec, "transparent", false);
  record->transparent = transparent;
  // When the screen offers no RGBA visual, the default visual stays. The window is app-paintable
  // either way, so GTK does not fill its background.
  if (transparent) {
    GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget));
    if (rgba != nullptr) gtk_widget_set_visual(widget, rgba);
    gtk_widget_set_app_paintable(widget, TRUE);
  }
  gtk_window_set_decorated(window, flag_or(spec, "decorations", true));
  if (flag_or(spec, "always_on_top", false)) {
    gtk_window_set_keep_above(window, TRUE);
    keep_above_without_manager(widget);
  }
  // One flag hides the window from both the taskbar and the pager.
  const bool skip = flag_or(spec, "skip_taskbar", false);
  gtk_window_set_skip_taskbar_hint(window, skip);
  gtk_window_set_skip_pager_hint(window, skip);
  gtk_window_set_accept_focus(window, flag_or(spec, "focusable", true));
  gtk_window_set_focus_on_map(window, flag_or(spec, "focus", true));
  // GTK's resizable flag stays on: a window the user may not resize gets fixed size hints
  // instead (set_fixed_size), so the program can still grow and shrink it.
  gtk_window_set_deletable(window, flag_or(spec, "closable", true));
  // An ordinary window's type, whatever buttons it lacks: a tool or dialog type would leave the
  // taskbar or stay above other windows under some window managers. Where the window manager
  // ignores the functions set at realize (openbox keeps minimise and maximise), they stay.
  if (flag_or(spec, "visible_on_all_workspaces", false)) gtk_window_stick(window);

  // Sizes default to 800×600. The cast truncates fractions toward zero, e.g. 640.9 becomes 640.
  const int width = static_cast<int>(number_or(spec, "width", 800));
  const int height = static_cast<int>(number_or(spec, "height", 600));
  gtk_window_set_default_size(window, width, height);

  GdkGeometry hints{};
  int hint_mask = 0;
  // A min or max hint is sent only when the spec names one of its keys. A missing partner takes 0
  // for a minimum or G_MAXSHORT for a maximum, e.g. only max_width 500 gives a maximum of
  // 500×G_MAXSHORT.
  if (spec.contains("min_width") || spec.contains("min_height")) {
    hints.min_width = static_cast<int>(number_or(spec, "min_width", 0));
    hints.min_height = static_cast<int>(number_or(spec, "min_height", 0));
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (spec.contains("max_width") || spec.contains("max_height")) {
    hints.max_width = static_cast<int>(number_or(spec, "max_width", G_MAXSHORT));
    hints.max_height = static_cast<int>(number_or(spec, "max_height", G_MAXSHORT));
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  // A fixed-size window skips the min and max hints. set_fixed_size pins it to the default size,
  // raising 0 or less to 1.
  if (!record->resizable) {
    set_fixed_size(window, std::max(1, width), std::max(1, height));
  } else if (hint_mask != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
  }
  if (flag_or(spec, "center", false)) {
    // On the primary monitor: GTK's own centring takes the one under the pointer.
    const GdkPoint corner = centred_on_primary(gtk_widget_get_display(widget), width, height);
    gtk_window_move(window, corner.x, corner.y);
  } else if (spec.contains("x") && spec.contains("y")) {
    gtk_window_move(window, static_cast<int>(number_or(spec, "x", 0)),
                    static_cast<int>(number_or(spec, "y", 0)));
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string bridge = text_or(spec, "bridge_script", "");
  if (!bridge.empty()) {
    const std::string pattern = shell.origin + "/*";
    const char* allow[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // The "tovri" detail matches the handler name registered next. Each message posted there reaches
  // on_script_message with this record.
  g_signal_connect(content, "script-message-received::tovri", G_CALLBACK(on_script_message),
                   record);
  webkit_user_content_manager_register_script_message_handler(content, "tovri");

  // The app's pages play their sounds when something happens, not on a click: WebKit's default
  // lets a page start audio only in answer to a user's gesture.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // The view is built on the shared context with its own content manager and autoplay policy. The
  // local references to both are dropped right after.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context,
                                            "user-content-manager", content, "website-policies",
                                            policies, nullptr));
  g_object_unref(policies);
  g_object_unref(content);
  record->view = view;
  // With the debug aids on, the pages' console is written out (WebKit puts it on standard
  // error, whatever the setting's name says), where tests read it.
  if (g_getenv("TOVRI_DEBUG_DIR") != nullptr) {
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view),
                                                                TRUE);
  }
  if (transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  prepare_transparent_view(*record);
  track_window_place(*record);
  watch_input_frames(*record);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), record);
  trim_context_menu(*record);
  keep_last_press(*record);
  watch_page_channel(*record);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  note_view_handlers(*record);
  gtk_widget_show(GTK_WIDGET(view));

  // Both handlers are connected before gtk_widget_realize below, so on_realize runs for this
  // window. destroy later frees the record.
  g_signal_connect(widget, "realize", G_CALLBACK(on_realize), record);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), record);
  // Registered before loading and realizing, so find_window finds the window from here on, even
  // while it is hidden.
  shell.windows[label] = record;

  webkit_web_view_load_uri(view, url.c_str());
  // Realized even while hidden: the page runs, and the window is there to be found and shown.
  gtk_widget_realize(widget);
  // visible defaults to true. A window that takes focus is presented with the user's interaction
  // time; one that does not is only shown.
  if (flag_or(spec, "visible", true)) {
    if (flag_or(spec, "focus", true)) {
      gtk_window_present_with_time(window, user_choice_time(window));
    } else {
      gtk_widget_show(widget);
    }
  }
  return record->view_id;
}

}  // namespace tovri::gtk
