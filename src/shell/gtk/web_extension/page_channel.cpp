// Loaded by each web process of the app's context: runs the host's scripts for a page as they
// arrive, and carries the page's posts to the host, each one message with no answer sent back.
// WebKit's own script evaluation and script message handlers answer every message across the
// process boundary, which wakes the host's loop once more for each event, answer and call.
// Once the host has given the page a socket, both go through it instead of WebKit's messages.
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>
#include <string_view>

#include "shell/gtk/page_channel_names.hpp"
#include "shell/gtk/page_socket.hpp"

namespace {

using tovri::gtk::PageSocket;

constexpr const char* PAGE_RUNNER_KEY = "tovri-page-runner";
constexpr const char* PAGE_BRIDGE_CALL_KEY = "tovri-page-bridge-call";
constexpr const char* PAGE_SOCKET_KEY = "tovri-page-socket";

// Runs a function as a DOM event's listener. A script run straight through the script engine's
// own interface leaves the promise callbacks it queued waiting for the page's next task, so an
// answer that adds a listener could be overtaken by the event sent right after it; a listener
// runs as the page's own code, and the page takes its queued callbacks as soon as it returns.
constexpr const char* RUNNER_SOURCE = R"JS((() => {
  const target = new EventTarget();
  let next = null;
  target.addEventListener("run", () => { const run = next; next = null; run(); });
  return (run) => { next = run; target.dispatchEvent(new Event("run")); };
})())JS";

// The host's answers and events are calls of the bridge with JSON arguments. Compiled as
// scripts, each of them is a new source that the script engine keeps compiled in its cache for
// good (tens of MB after some thousand hook messages); made into a call of this one function with
// the arguments parsed as JSON, they leave nothing behind.
constexpr const char* BRIDGE_CALL_SOURCE = R"JS(((name, args) => () => {
  const bridge = window.__TOVRI__;
  if (bridge) bridge[name].apply(bridge, args);
}))JS";
constexpr std::string_view BRIDGE_PREFIX = "window.__TOVRI__&&window.__TOVRI__.";
constexpr std::string_view BRIDGE_CALLS[] = {"__answer", "__event"};

void send_to_view(WebKitWebPage* page, WebKitUserMessage* message) {
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

PageSocket* page_socket(WebKitWebPage* page) {
  return static_cast<PageSocket*>(g_object_get_data(G_OBJECT(page), PAGE_SOCKET_KEY));
}

void post_to_view(const char* text, gpointer data) {
  auto* page = WEBKIT_WEB_PAGE(data);
  if (PageSocket* socket = page_socket(page); socket != nullptr && socket->send(text ? text : ""))
    return;
  send_to_view(page, webkit_user_message_new(tovri::gtk::PAGE_POST_MESSAGE,
                                             g_variant_new_string(text ? text : "")));
}

// Made in the main frame's context in the page's own world, where the bridge lives, each time
// a new document's window object is made: the runner, and the post function the bridge takes
// (and removes) before any page script runs.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* post = jsc_value_new_function(context, "post", G_CALLBACK(post_to_view), page, nullptr,
                                          G_TYPE_NONE, 1, G_TYPE_STRING);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, tovri::gtk::PAGE_POST_FUNCTION,
                                        JSC_VALUE_PROPERTY_CONFIGURABLE, post);
  g_object_unref(global);
  g_object_unref(post);
  JSCValue* runner = jsc_context_evaluate(context, RUNNER_SOURCE, -1);
  JSCValue* bridge_call = jsc_context_evaluate(context, BRIDGE_CALL_SOURCE, -1);
  g_object_unref(context);
  for (JSCValue** made : {&runner, &bridge_call}) {
    if (!jsc_value_is_function(*made)) {
      g_object_unref(*made);
      *made = nullptr;
    }
  }
  g_object_set_data_full(G_OBJECT(page), PAGE_RUNNER_KEY, runner, g_object_unref);
  g_object_set_data_full(G_OBJECT(page), PAGE_BRIDGE_CALL_KEY, bridge_call, g_object_unref);
}

// A script that is one call of the bridge with JSON arguments, as a function that makes it; null
// for any other script.
JSCValue* bridge_call_of(WebKitWebPage* page, JSCContext* context, std::string_view text) {
  auto* make = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(page), PAGE_BRIDGE_CALL_KEY));
  if (make == nullptr || text.substr(0, BRIDGE_PREFIX.size()) != BRIDGE_PREFIX) return nullptr;
  text.remove_prefix(BRIDGE_PREFIX.size());
  for (const std::string_view name : BRIDGE_CALLS) {
    if (text.size() < name.size() + 2 || text.substr(0, name.size()) != name ||
        text[name.size()] != '(' || text.back() != ')')
      continue;
    std::string json = "[";
    json += text.substr(name.size() + 1, text.size() - name.size() - 2);
    json += "]";
    JSCValue* args = jsc_value_new_from_json(context, json.c_str());
    JSCValue* call = nullptr;
    if (args != nullptr && jsc_value_is_array(args) &&
        jsc_context_get_exception(context) == nullptr) {
      const std::string name_text(name);
      call = jsc_value_function_call(make, G_TYPE_STRING, name_text.c_str(), JSC_TYPE_VALUE, args,
                                     G_TYPE_NONE);
      if (!jsc_value_is_function(call)) g_clear_object(&call);
    }
    if (args != nullptr) g_object_unref(args);
    jsc_context_clear_exception(context);
    return call;
  }
  return nullptr;
}

void run_script(WebKitWebPage* page, std::string_view text) {
  auto* runner = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(page), PAGE_RUNNER_KEY));
  if (runner == nullptr) return;
  JSCContext* context = jsc_value_get_context(runner);
  JSCValue* script = bridge_call_of(page, context, text);
  if (script == nullptr) {
    // The script as a function's body ("\n": a line comment at its end stays inside).
    std::string source = "(function () {";
    source += text;
    source += "\n})";
    script = jsc_context_evaluate(context, source.data(), static_cast<gssize>(source.size()));
  }
  if (jsc_value_is_function(script)) {
    // A thrown error stays the page's, as with WebKit's own evaluation.
    g_object_unref(jsc_value_function_call(runner, JSC_TYPE_VALUE, script, G_TYPE_NONE));
  }
  g_object_unref(script);
  jsc_context_clear_exception(context);
}

// The socket kept with the page; from now on the page's posts go through it.
void take_socket(WebKitWebPage* page, WebKitUserMessage* message) {
  GUnixFDList* list = webkit_user_message_get_fd_list(message);
  if (list == nullptr || g_unix_fd_list_get_length(list) != 1) return;
  const int fd = g_unix_fd_list_get(list, 0, nullptr);  // a copy of its own
  if (fd < 0) return;
  g_object_set_data_full(G_OBJECT(page), PAGE_SOCKET_KEY, new PageSocket(fd),
                         [](gpointer socket) { delete static_cast<PageSocket*>(socket); });
  send_to_view(page, webkit_user_message_new(tovri::gtk::PAGE_SOCKET_TAKEN_MESSAGE, nullptr));
}

// The host's scripts through WebKit's messages have all come before this one.
void start_socket_scripts(WebKitWebPage* page) {
  PageSocket* socket = page_socket(page);
  if (socket == nullptr) return;
  socket->start_reading([page](const std::string& text) { run_script(page, text); });
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  if (std::strcmp(name, tovri::gtk::PAGE_SOCKET_MESSAGE) == 0) {
    take_socket(page, message);
    return TRUE;
  }
  if (std::strcmp(name, tovri::gtk::PAGE_SOCKET_START_MESSAGE) == 0) {
    start_socket_scripts(page);
    return TRUE;
  }
  if (std::strcmp(name, tovri::gtk::PAGE_SCRIPT_MESSAGE) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
    run_script(page, g_variant_get_string(parameters, nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
  // Until the view hears this, the host evaluates its scripts through WebKit.
  send_to_view(page, webkit_user_message_new(tovri::gtk::PAGE_CHANNEL_READY_MESSAGE, nullptr));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize(
    WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
