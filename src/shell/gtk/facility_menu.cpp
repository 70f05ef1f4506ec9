// Native menus: made whole from the page's items, popped up at the pointer.
#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void run(const FacilityCall& call) { answer_surface(call, "menu"); }

}  // namespace

extern const FacilityCommands MENU_FACILITY;
const FacilityCommands MENU_FACILITY{
    {"new", run},
    {"popup", run},
};

}  // namespace tovri::gtk
