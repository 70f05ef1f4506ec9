// The host's scripts into a page: through the web-process extension once it said it is there
// (one message, nothing sent back), through WebKit's evaluation until then or without it; and
// the page's posts that came through the extension.
#include <dlfcn.h>

#include <filesystem>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/page_channel_names.hpp"

namespace tovri::gtk {

namespace {

gboolean on_view_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  const std::string_view name = webkit_user_message_get_name(message);
  if (name == PAGE_POST_MESSAGE) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
      deliver_page_post(*window, g_variant_get_string(parameters, nullptr));
    return TRUE;
  }
  if (name != PAGE_CHANNEL_READY_MESSAGE) return FALSE;
  window->page_channel = true;
  return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  // The next web process says again when its extension is there.
  static_cast<WebWindow*>(data)->page_channel = false;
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
  if (w.page_channel) {
    webkit_web_view_send_message_to_page(
        w.view, webkit_user_message_new(PAGE_SCRIPT_MESSAGE, g_variant_new_string(script)), nullptr,
        nullptr, nullptr);
    return;
  }
  webkit_web_view_evaluate_javascript(w.view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace tovri::gtk
