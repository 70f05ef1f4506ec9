// Pictures from the pages' RGBA bytes, for the menus and the tray.
#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void run(const FacilityCall& call) { answer_surface(call, "image"); }

}  // namespace

extern const FacilityCommands IMAGE_FACILITY;
const FacilityCommands IMAGE_FACILITY{
    {"new", run},
};

}  // namespace tovri::gtk
