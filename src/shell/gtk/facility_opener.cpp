// Opens web addresses in the user's browser.
#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void run(const FacilityCall& call) { answer_surface(call, "opener"); }

}  // namespace

extern const FacilityCommands OPENER_FACILITY;
const FacilityCommands OPENER_FACILITY{
    {"open_url", run},
};

}  // namespace tovri::gtk
