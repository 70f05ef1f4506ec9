// The facilities the GTK module runs, by the name in "plugin:<name>|<command>": one entry and one
// command table (in facility_<name>.cpp) each. The shell runs app, event, store and process
// itself (src/shell/shell_facilities.cpp) and hands every other facility here.
#include "shell/gtk/facility.hpp"

namespace tovri::gtk {

extern const FacilityCommands WINDOW_FACILITY;  // window_calls.cpp
extern const FacilityCommands IMAGE_FACILITY;
extern const FacilityCommands MENU_FACILITY;
extern const FacilityCommands TRAY_FACILITY;
extern const FacilityCommands RESOURCES_FACILITY;
extern const FacilityCommands OPENER_FACILITY;
extern const FacilityCommands DIALOG_FACILITY;   // facility_dialog.cpp
extern const FacilityCommands UPDATER_FACILITY;  // facility_updater.cpp

const std::map<std::string_view, const FacilityCommands*>& module_facilities() {
  static const std::map<std::string_view, const FacilityCommands*> table{
      {"window", &WINDOW_FACILITY},       {"image", &IMAGE_FACILITY},
      {"menu", &MENU_FACILITY},           {"tray", &TRAY_FACILITY},
      {"resources", &RESOURCES_FACILITY}, {"opener", &OPENER_FACILITY},
      {"dialog", &DIALOG_FACILITY},       {"updater", &UPDATER_FACILITY},
  };
  return table;
}

}  // namespace tovri::gtk
