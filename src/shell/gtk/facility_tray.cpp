// The tray icon: its picture, menu and tooltip.
#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void run(const FacilityCall& call) { answer_surface(call, "tray"); }

}  // namespace

extern const FacilityCommands TRAY_FACILITY;
const FacilityCommands TRAY_FACILITY{
    {"new", run},      {"set_icon", run},    {"set_icon_as_template", run},
    {"set_menu", run}, {"set_tooltip", run},
};

}  // namespace tovri::gtk
