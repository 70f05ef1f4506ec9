#pragma once
// The native surfaces the pages make: pictures, menus and the tray, kept as resources named by
// number until the page closes them. Loop thread only.
// The tray library's header for its types; its functions are opened on the first tray icon.
#include <libayatana-appindicator/app-indicator.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shell/gtk/gtk_shell.hpp"

namespace tovri::gtk {

struct MenuResource {
  GtkMenu* menu = nullptr;  // owned reference
};

// The image, menu, tray, resources and opener commands by their keys "<facility>|<command>":
// true and the JSON result, or false and the error text. `view` hears the menus' items.
bool call_surface(GtkShell& shell, std::uint64_t view, const std::string& label,
                  const std::string& key, const Json& args, std::string& result);
// Answers a facility call through `call_surface`.
struct FacilityCall;
void answer_surface(const FacilityCall& call, const char* facility);

// An RGBA picture from `rgba` (a list of bytes, row by row), `width` and `height`; nothing and
// `error` when they do not fit together.
GdkPixbuf* image_from_args(const Json& args, std::string& error);

// A GtkMenu from the page's items; its items raise `menu-event` with their id on the web view
// `view`. Nothing and `error` for items that do not parse.
GtkMenu* menu_from_items(GtkShell& shell, std::uint64_t view, const Json& items,
                         std::string& error);
// Pops the menu up at the pointer over the window `label`.
bool popup_menu(GtkShell& shell, const std::string& label, GtkMenu* menu, std::string& error);

// The tray icon (a StatusNotifierItem with its menu over dbusmenu, or the older tray where no
// StatusNotifierWatcher runs). Nothing and `error` when the tray library cannot be loaded.
AppIndicator* tray_new(const std::string& id, GdkPixbuf* icon, GtkMenu* menu,
                       const std::string& tooltip, std::string& error);
bool tray_set_icon(AppIndicator* tray, GdkPixbuf* icon, std::string& error);
void tray_set_menu(AppIndicator* tray, GtkMenu* menu);
void tray_set_tooltip(AppIndicator* tray, const std::string& tooltip);
std::string tray_id(AppIndicator* tray);
// Takes the icon off the tray and drops our reference.
void tray_release(AppIndicator* tray);

// Opens an http or https address in the user's browser; any other is refused.
bool open_url(const Json& args, std::string& error);

}  // namespace tovri::gtk
