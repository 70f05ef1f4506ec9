// The facilities, one line each: the shell runs those with handlers in shell/facilities/, the GTK
// module those with handlers in shell/gtk/ (the descriptors are free of GTK, so every build has
// them).
#include "shell/descriptors/facility_registry.hpp"

#include "shell/descriptors/app.hpp"
#include "shell/descriptors/autostart.hpp"
#include "shell/descriptors/dialog.hpp"
#include "shell/descriptors/event.hpp"
#include "shell/descriptors/global_shortcut.hpp"
#include "shell/descriptors/image.hpp"
#include "shell/descriptors/menu.hpp"
#include "shell/descriptors/opener.hpp"
#include "shell/descriptors/process.hpp"
#include "shell/descriptors/resources.hpp"
#include "shell/descriptors/store.hpp"
#include "shell/descriptors/tray.hpp"
#include "shell/descriptors/updater.hpp"
#include "shell/descriptors/window.hpp"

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
