// The host's scripts into a page: through the web-process extension once it said it is there
// (one message, nothing sent back), through WebKit's evaluation until then or without it; and
// the page's posts that came through the extension. Once the extension has the page socket
// both go through that instead of WebKit's messages.
#include <dlfcn.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <filesystem>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/page_channel_names.hpp"

namespace tovri::gtk {

namespace {

void send_to_page(WebWindow& w, WebKitUserMessage* message) {
  webkit_web_view_send_message_to_page(w.view, message, nullptr, nullptr, nullptr);
}

void offer_page_socket(WebWindow& w) {
  w.page_socket.reset();
  w.scripts_by_socket = false;
  int fds[2];
  if (!make_page_socket_pair(fds)) return;  // WebKit's messages carry everything, as before
  GUnixFDList* list = g_unix_fd_list_new();
  const int index = g_unix_fd_list_append(list, fds[1], nullptr);  // a copy of the page's end
  close(fds[1]);
  if (index < 0) {
    g_object_unref(list);
    close(fds[0]);
    return;
  }
  w.page_socket = std::make_unique<PageSocket>(fds[0]);
  send_to_page(w, webkit_user_message_new_with_fd_list(PAGE_SOCKET_MESSAGE, nullptr, list));
  g_object_unref(list);
}

// The page's posts through WebKit's messages have all come before this answer: the socket's
// are read from now on, and the host's scripts go through it after this message.
void take_socket_answer(WebWindow& w) {
  if (!w.page_socket || !w.page_socket->open()) return;
  WebWindow* window = &w;
  w.page_socket->start_reading(
      [window](const std::string& text) { deliver_page_post(*window, text.c_str()); });
  send_to_page(w, webkit_user_message_new(PAGE_SOCKET_START_MESSAGE, nullptr));
  w.scripts_by_socket = true;
}

gboolean on_view_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  const std::string_view name = webkit_user_message_get_name(message);
  if (name == PAGE_POST_MESSAGE) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
      deliver_page_post(*window, g_variant_get_string(parameters, nullptr));
    return TRUE;
  }
  if (name == PAGE_SOCKET_TAKEN_MESSAGE) {
    take_socket_answer(*window);
    return TRUE;
  }
  if (name != PAGE_CHANNEL_READY_MESSAGE) return FALSE;
  // Said again by a page made anew (another web process): it gets a socket of its own.
  window->page_channel = true;
  offer_page_socket(*window);
  return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  // The next web process says again when its extension is there.
  auto* window = static_cast<WebWindow*>(data);
  window->page_channel = false;
  window->scripts_by_socket = false;
  window->page_socket.reset();
}

}  // namespace

void use_page_channel(GtkShell& shell) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&use_page_channel), &info) == 0 || info.dli_fname == nullptr)
    return;
  const auto folder = std::filesystem::path(info.dli_fname).parent_path() / PAGE_CHANNEL_FOLDER;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return;
  webkit_web_context_set_web_extensions_directory(shell.context, folder.c_str());
}

void watch_page_channel(WebWindow& w) {
  g_signal_connect(w.view, "user-message-received", G_CALLBACK(on_view_message), &w);
  g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &w);
}

void run_page_script(WebWindow& w, const char* script) {
  if (w.scripts_by_socket && w.page_socket->send(script)) return;
  if (w.page_channel) {
    send_to_page(w, webkit_user_message_new(PAGE_SCRIPT_MESSAGE, g_variant_new_string(script)));
    return;
  }
  webkit_web_view_evaluate_javascript(w.view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace tovri::gtk
