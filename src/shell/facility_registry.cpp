// The facilities, one line each: the shell runs those in shell/facilities/, the GTK module those
// in shell/gtk/ (their descriptors are free of GTK, so every build has them).
#include "shell/facility_registry.hpp"

#include "shell/facilities/app.hpp"
#include "shell/facilities/autostart.hpp"
#include "shell/facilities/event.hpp"
#include "shell/facilities/global_shortcut.hpp"
#include "shell/facilities/process.hpp"
#include "shell/facilities/store.hpp"
#include "shell/gtk/facility_dialog.hpp"
#include "shell/gtk/facility_image.hpp"
#include "shell/gtk/facility_menu.hpp"
#include "shell/gtk/facility_opener.hpp"
#include "shell/gtk/facility_resources.hpp"
#include "shell/gtk/facility_tray.hpp"
#include "shell/gtk/facility_updater.hpp"
#include "shell/gtk/facility_window.hpp"

namespace tovri {

namespace {

constexpr const FacilityDescriptor* FACILITIES[]{
    &APP_FACILITY,     &EVENT_FACILITY,     &STORE_FACILITY,
    &PROCESS_FACILITY, &AUTOSTART_FACILITY, &GLOBAL_SHORTCUT_FACILITY,
    &WINDOW_FACILITY,  &IMAGE_FACILITY,     &MENU_FACILITY,
    &TRAY_FACILITY,    &RESOURCES_FACILITY, &OPENER_FACILITY,
    &DIALOG_FACILITY,  &UPDATER_FACILITY,
};

}  // namespace

std::span<const FacilityDescriptor* const> facility_registry() { return FACILITIES; }

const FacilityDescriptor* find_facility(std::string_view name) {
  for (const auto* facility : FACILITIES) {
    if (facility->name == name) return facility;
  }
  return nullptr;
}

}  // namespace tovri
