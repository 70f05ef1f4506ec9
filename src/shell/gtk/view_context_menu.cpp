// WebKit's own context menu in the app's windows: a page is not a browser tab, so Back, Forward,
// Stop and Reload (which would reload the settings under the user's hands) never show. Only the
// editing and spelling entries stay; where none is left, no menu opens.
#include <array>

#include "shell/gtk/gtk_shell.hpp"

namespace tovri::gtk {

namespace {

constexpr std::array KEPT = {
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
    WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
};

bool kept(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return true;
  const auto action = webkit_context_menu_item_get_stock_action(item);
  for (auto keep : KEPT) {
    if (action == keep) return true;
  }
  return false;
}

bool is_separator(WebKitContextMenu* menu, guint at) {
  return webkit_context_menu_item_is_separator(webkit_context_menu_get_item_at_position(menu, at));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    if (!kept(item)) webkit_context_menu_remove(menu, item);
  }
  // Separators left at the ends or side by side by the removed entries.
  for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
    const guint n = webkit_context_menu_get_n_items(menu);
    if (is_separator(menu, i) && (i == 0 || i + 1 == n || is_separator(menu, i + 1))) {
      webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, i));
    }
  }
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void trim_context_menu(WebWindow& w) {
  g_signal_connect(w.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace tovri::gtk
