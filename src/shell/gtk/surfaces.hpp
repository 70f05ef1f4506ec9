#pragma once
// The native surfaces the pages make: pictures, menus and the tray, kept as resources named by
// number until the page closes them. Loop thread only.
// The tray library's header for its types; its functions are opened on the first tray icon.
#include <libayatana-appindicator/app-indicator.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "shell/descriptors/image.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "text/result.hpp"

namespace tovri::gtk {

struct MenuResource {
  GtkMenu* menu = nullptr;  // owned reference
};

// The pictures, menus and tray icons the pages made, by the id the page holds.
using Resource = std::variant<GdkPixbuf*, MenuResource, AppIndicator*>;
std::int64_t add_resource(Resource resource);
// The resource `id` when it is a T, or null.
template <typename T>
T* find_resource(std::int64_t id);
// Drops the resource `id` and what it holds; false when there is none.
bool close_resource(std::int64_t id);
// True when a tray icon of the id `tray` (the page's name for it) exists.
bool tray_id_taken(const std::string& tray);

// The resource `id` of the kind `what` for the argument `key`, or the error text.
template <typename T>
Result<T*> resource_arg(std::int64_t id, const char* what) {
  if (T* found = find_resource<T>(id)) return found;
  return Error{"no " + std::string(what) + " with the id " + std::to_string(id)};
}

// An RGBA picture from the page's bytes, or why they do not fit together.
Result<GdkPixbuf*> image_from_args(const NewImageArgs& args);

// A GtkMenu from the page's items; its items raise `menu-event` with their id on the web view
// `view`. The error text for items that do not parse.
Result<GtkMenu*> menu_from_items(GtkShell& shell, std::uint64_t view, const Json& items);
// Pops the menu up at the pointer over the window `label`.
Status popup_menu(GtkShell& shell, const std::string& label, GtkMenu* menu);

// The tray icon (a StatusNotifierItem with its menu over dbusmenu, or the older tray where no
// StatusNotifierWatcher runs). The error text when the tray library cannot be loaded.
Result<AppIndicator*> tray_new(const std::string& id, GdkPixbuf* icon, GtkMenu* menu,
                               const std::string& tooltip);
Status tray_set_icon(AppIndicator* tray, GdkPixbuf* icon);
void tray_set_menu(AppIndicator* tray, GtkMenu* menu);
void tray_set_tooltip(AppIndicator* tray, const std::string& tooltip);
std::string tray_id(AppIndicator* tray);
// Takes the icon off the tray and drops our reference.
void tray_release(AppIndicator* tray);

// Opens an http or https address in the user's browser; any other is refused.
Status open_url(const std::string& url);

}  // namespace tovri::gtk
