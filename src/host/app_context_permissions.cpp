// The pages' capability: permission sets, resolved into one grant per set that names a command.
#include <string_view>
#include <vector>

#include "host/app_context.hpp"

namespace tovri {

namespace {

struct PermissionSet {
  std::string_view facility;
  std::vector<std::string_view> commands;
};

// The window queries of the window facility's default set.
const std::vector<std::string_view> WINDOW_QUERIES{
    "get_all_windows",    "scale_factor",
    "inner_position",     "outer_position",
    "inner_size",         "outer_size",
    "is_fullscreen",      "is_minimized",
    "is_maximized",       "is_focused",
    "is_decorated",       "is_resizable",
    "is_maximizable",     "is_minimizable",
    "is_closable",        "is_visible",
    "is_enabled",         "title",
    "current_monitor",    "primary_monitor",
    "monitor_from_point", "available_monitors",
    "cursor_position",    "theme",
    "is_always_on_top",   "activity_name",
    "scene_identifier",   "internal_toggle_maximize"};

const std::vector<std::string_view> IMAGE_COMMANDS{"new", "from_bytes", "from_path", "rgba",
                                                   "size"};

const std::vector<std::string_view> MENU_COMMANDS{"new",
                                                  "append",
                                                  "prepend",
                                                  "insert",
                                                  "remove",
                                                  "remove_at",
                                                  "items",
                                                  "get",
                                                  "popup",
                                                  "create_default",
                                                  "set_as_app_menu",
                                                  "set_as_window_menu",
                                                  "text",
                                                  "set_text",
                                                  "is_enabled",
                                                  "set_enabled",
                                                  "set_accelerator",
                                                  "set_as_windows_menu_for_nsapp",
                                                  "set_as_help_menu_for_nsapp",
                                                  "is_checked",
                                                  "set_checked",
                                                  "set_icon"};

const std::vector<std::string_view> TRAY_COMMANDS{"new",
                                                  "get_by_id",
                                                  "remove_by_id",
                                                  "set_icon",
                                                  "set_menu",
                                                  "set_tooltip",
                                                  "set_title",
                                                  "set_visible",
                                                  "set_temp_dir_path",
                                                  "set_icon_as_template",
                                                  "set_icon_with_as_template",
                                                  "set_show_menu_on_left_click"};

std::vector<PermissionSet> capability() {
  return {
      // The shell's core default set.
      {"app",
       {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
        "remove_listener", "supports_multiple_windows"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", IMAGE_COMMANDS},
      {"menu", MENU_COMMANDS},
      {"path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
        "is_absolute"}},
      {"resources", {"close"}},
      {"tray", TRAY_COMMANDS},
      {"webview",
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window", WINDOW_QUERIES},
      // The image, menu and tray default sets once more.
      {"image", IMAGE_COMMANDS},
      {"menu", MENU_COMMANDS},
      {"tray", TRAY_COMMANDS},
      // What the pet window does to itself.
      {"window", {"show"}},
      {"window", {"hide"}},
      {"window", {"set_position"}},
      {"window", {"set_size"}},
      {"window", {"set_title"}},
      {"window", {"set_ignore_cursor_events"}},
      {"window", {"set_shape"}},
      {"window", {"outer_position"}},
      {"window", {"scale_factor"}},
      {"window", {"primary_monitor"}},
      {"window", {"current_monitor"}},
      {"window", {"available_monitors"}},
      // Launch at login, the settings store and the updater, by their default sets.
      {"autostart", {"enable", "disable", "is_enabled"}},
      {"store",
       {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys", "values",
        "entries", "length", "reload", "save"}},
      {"updater", {"check", "download", "install", "download_and_install"}},
      {"process", {"restart"}},
      {"global-shortcut", {"register"}},
      {"global-shortcut", {"unregister_all"}},
      {"opener", {"open_url"}},
      // The message dialog, and the ask dialog of the pages that is built on it.
      {"dialog", {"message"}},
      {"dialog", {"message"}},
  };
}

}  // namespace

PermissionTable page_permissions() {
  PermissionTable table;
  for (const auto& set : capability()) {
    for (const auto command : set.commands) {
      std::string key = "plugin:";
      key += set.facility;
      key += '|';
      key += command;
      table[key].push_back(PermissionGrant{{"pet", "play", "settings"}});
    }
  }
  return table;
}

}  // namespace tovri
