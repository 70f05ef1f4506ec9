#pragma once
// libayatana-appindicator3, opened the first time a page makes a tray icon. Linked to the module,
// it and its D-Bus menu libraries would load at every start, tray or not. Its header gives the
// types only; the functions come from the opened library. Loop thread only.
#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "text/result.hpp"

namespace tovri::gtk {

struct TrayLibrary {
  decltype(&app_indicator_get_type) type = nullptr;
  decltype(&app_indicator_new) make = nullptr;
  decltype(&app_indicator_get_id) id = nullptr;
  decltype(&app_indicator_get_title) title = nullptr;
  decltype(&app_indicator_set_title) set_title = nullptr;
  decltype(&app_indicator_set_icon_full) set_icon = nullptr;
  decltype(&app_indicator_set_menu) set_menu = nullptr;
  decltype(&app_indicator_set_status) set_status = nullptr;
};

// The library's functions, opened on the first call; nothing and `error` when it is missing or
// lacks one of them (every later call answers the same).
Result<const TrayLibrary*> tray_library();

}  // namespace tovri::gtk
