// Native menus from the pages' item lists, popped up at the pointer. Their items call back into
// the page that made them as the event `menu-event` with the item's id.
#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

constexpr int MAX_DEPTH = 8;

struct ItemTarget {
  GtkShell* shell;
  std::uint64_t view;
  std::string id;
};

void raise_menu_event(GtkMenuItem*, gpointer data) {
  const auto* target = static_cast<const ItemTarget*>(data);
  raise_event(*target->shell, target->view, "menu-event", Json{{"id", target->id}});
}

void free_target(gpointer data, GClosure*) { delete static_cast<ItemTarget*>(data); }

std::optional<std::string> text_of(const Json& item, const char* key) {
  auto it = item.find(key);
  if (it == item.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool flag_of(const Json& item, const char* key, bool fallback) {
  auto it = item.find(key);
  return it != item.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

bool fill(GtkShell& shell, std::uint64_t view, GtkMenuShell* menu, const Json& items, int depth,
          std::string& error) {
  if (!items.is_array()) {
    error = "invalid menu: `items` must be a list";
    return false;
  }
  if (depth > MAX_DEPTH) {
    error = "invalid menu: submenus nest deeper than " + std::to_string(MAX_DEPTH);
    return false;
  }
  for (const auto& item : items) {
    const auto kind = item.is_object() ? text_of(item, "kind") : std::nullopt;
    if (!kind) {
      error = "invalid menu item: expected an object with a `kind`";
      return false;
    }
    if (*kind == "separator") {
      gtk_menu_shell_append(menu, gtk_separator_menu_item_new());
      continue;
    }
    const auto text = text_of(item, "text");
    if (!text) {
      error = "invalid menu item: a `" + *kind + "` needs a `text`";
      return false;
    }
    if (*kind == "submenu") {
      GtkWidget* entry = gtk_menu_item_new_with_label(text->c_str());
      GtkWidget* sub = gtk_menu_new();
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), sub);
      gtk_menu_shell_append(menu, entry);
      if (!fill(shell, view, GTK_MENU_SHELL(sub), item.contains("items") ? item["items"] : Json(),
                depth + 1, error)) {
        return false;
      }
      continue;
    }
    if (*kind != "item" && *kind != "check") {
      error = "invalid menu item: unknown kind `" + *kind + "`";
      return false;
    }
    const auto id = text_of(item, "id");
    if (!id) {
      error = "invalid menu item: `" + *text + "` needs an `id`";
      return false;
    }
    GtkWidget* entry = nullptr;
    if (*kind == "check") {
      entry = gtk_check_menu_item_new_with_label(text->c_str());
      // Before the handler is connected: setting the tick activates the item.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), flag_of(item, "checked", false));
    } else {
      entry = gtk_menu_item_new_with_label(text->c_str());
    }
    gtk_widget_set_sensitive(entry, flag_of(item, "enabled", true));
    g_signal_connect_data(entry, "activate", G_CALLBACK(raise_menu_event),
                          new ItemTarget{&shell, view, *id}, free_target, GConnectFlags(0));
    gtk_menu_shell_append(menu, entry);
  }
  return true;
}

}  // namespace

GtkMenu* menu_from_items(GtkShell& shell, std::uint64_t view, const Json& items,
                         std::string& error) {
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  if (!fill(shell, view, GTK_MENU_SHELL(menu), items, 0, error)) {
    gtk_widget_destroy(menu);
    g_object_unref(menu);
    return nullptr;
  }
  gtk_widget_show_all(menu);
  return GTK_MENU(menu);
}

bool popup_menu(GtkShell& shell, const std::string& label, GtkMenu* menu, std::string& error) {
  WebWindow* w = find_window(shell, label);
  GdkWindow* window = w && w->window ? gtk_widget_get_window(GTK_WIDGET(w->window)) : nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (window == nullptr || pointer == nullptr) {
    error = "no window to pop the menu up over";
    return false;
  }
  // The page's call carries no input event, so the pointer's place over the window stands in.
  int x = 0, y = 0;
  gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
  if (gtk_menu_get_attach_widget(menu) == nullptr)
    gtk_menu_attach_to_widget(menu, GTK_WIDGET(w->window), nullptr);
  const GdkRectangle at{x, y, 1, 1};
  gtk_menu_popup_at_rect(menu, window, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                         nullptr);
  return true;
}

}  // namespace tovri::gtk
