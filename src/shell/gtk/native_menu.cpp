// Native menus from the pages' item lists, popped up at the pointer. Their items call back into
// the page that made them as the event `menu-event` with the item's id.
#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

constexpr int MAX_DEPTH = 8;
// Far more than any menu shows; a page's list beyond it is refused before it costs the loop.
constexpr std::size_t MAX_ITEMS = 500;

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

// A page's menu comes a moment after the press that asked for it; an older press is not its own.
constexpr gint64 PRESS_FRESH_US = 2'000'000;

gboolean on_press(GtkWidget*, GdkEvent* event, gpointer data) {
  auto& press = static_cast<WebWindow*>(data)->last_press;
  if (press.event != nullptr) gdk_event_free(press.event);
  press.event = gdk_event_copy(event);
  press.at = g_get_monotonic_time();
  return FALSE;
}

// The press to pop a menu up with, or none: without one GTK closes the menu at the release of a
// button held down while it opened.
GdkEvent* trigger_press(const WebWindow& w) {
  const auto& press = w.last_press;
  if (press.event == nullptr || g_get_monotonic_time() - press.at > PRESS_FRESH_US) return nullptr;
  return press.event;
}

std::optional<std::string> text_of(const Json& item, const char* key) {
  auto it = item.find(key);
  if (it == item.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool flag_of(const Json& item, const char* key, bool fallback) {
  auto it = item.find(key);
  return it != item.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Every entry of the menu and its submenus, counted without building any; false when that is
// more than MAX_ITEMS or they nest deeper than MAX_DEPTH.
Status count_items(const Json& items, int depth, std::size_t& count) {
  if (!items.is_array()) return {};  // the build says what is wrong with it
  if (depth > MAX_DEPTH) {
    return Error{"invalid menu: submenus nest deeper than " + std::to_string(MAX_DEPTH)};
  }
  count += items.size();
  if (count > MAX_ITEMS) {
    return Error{"invalid menu: more than " + std::to_string(MAX_ITEMS) + " items"};
  }
  for (const auto& item : items) {
    if (!item.is_object()) continue;
    auto sub = item.find("items");
    if (sub == item.end()) continue;
    if (auto counted = count_items(*sub, depth + 1, count); !counted) return counted;
  }
  return {};
}

Status fill(GtkShell& shell, std::uint64_t view, GtkMenuShell* menu, const Json& items, int depth) {
  if (!items.is_array()) {
    return Error{"invalid menu: `items` must be a list"};
  }
  if (depth > MAX_DEPTH) {
    return Error{"invalid menu: submenus nest deeper than " + std::to_string(MAX_DEPTH)};
  }
  for (const auto& item : items) {
    const auto kind = item.is_object() ? text_of(item, "kind") : std::nullopt;
    if (!kind) {
      return Error{"invalid menu item: expected an object with a `kind`"};
    }
    if (*kind == "separator") {
      gtk_menu_shell_append(menu, gtk_separator_menu_item_new());
      continue;
    }
    const auto text = text_of(item, "text");
    if (!text) {
      return Error{"invalid menu item: a `" + *kind + "` needs a `text`"};
    }
    if (*kind == "submenu") {
      GtkWidget* entry = gtk_menu_item_new_with_label(text->c_str());
      GtkWidget* sub = gtk_menu_new();
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), sub);
      gtk_menu_shell_append(menu, entry);
      auto filled = fill(shell, view, GTK_MENU_SHELL(sub),
                         item.contains("items") ? item["items"] : Json(), depth + 1);
      if (!filled) return filled;
      continue;
    }
    if (*kind != "item" && *kind != "check") {
      return Error{"invalid menu item: unknown kind `" + *kind + "`"};
    }
    const auto id = text_of(item, "id");
    if (!id) {
      return Error{"invalid menu item: `" + *text + "` needs an `id`"};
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
  return {};
}

}  // namespace

void keep_last_press(WebWindow& w) {
  g_signal_connect(w.view, "button-press-event", G_CALLBACK(on_press), &w);
}

Result<GtkMenu*> menu_from_items(GtkShell& shell, std::uint64_t view, const Json& items) {
  std::size_t count = 0;
  if (auto counted = count_items(items, 0, count); !counted) return counted.failure();
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  if (auto filled = fill(shell, view, GTK_MENU_SHELL(menu), items, 0); !filled) {
    gtk_widget_destroy(menu);
    g_object_unref(menu);
    return filled.failure();
  }
  gtk_widget_show_all(menu);
  return GTK_MENU(menu);
}

Status popup_menu(GtkShell& shell, const std::string& label, GtkMenu* menu) {
  WebWindow* w = find_window(shell, label);
  GdkWindow* window = w && w->window ? gtk_widget_get_window(GTK_WIDGET(w->window)) : nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (window == nullptr || pointer == nullptr) {
    return Error{"no window to pop the menu up over"};
  }
  // The page's call carries no input event, so the pointer's place over the window stands in.
  int x = 0, y = 0;
  gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
  if (gtk_menu_get_attach_widget(menu) == nullptr)
    gtk_menu_attach_to_widget(menu, GTK_WIDGET(w->window), nullptr);
  const GdkRectangle at{x, y, 1, 1};
  gtk_menu_popup_at_rect(menu, window, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                         trigger_press(*w));
  return {};
}

}  // namespace tovri::gtk
