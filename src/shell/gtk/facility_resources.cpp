// Frees a picture, menu or tray icon the page made.
#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void run(const FacilityCall& call) { answer_surface(call, "resources"); }

}  // namespace

extern const FacilityCommands RESOURCES_FACILITY;
const FacilityCommands RESOURCES_FACILITY{
    {"close", run},
};

}  // namespace tovri::gtk
