// The resources facility's handler: frees a picture, menu or tray icon the page made.
#include "shell/descriptors/resources.hpp"

#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void close_one(const FacilityCall& call, const CloseResourceArgs& args) {
  if (!close_resource(args.rid)) return reject_args(call, "rid", "no resource with that id");
  call.reply.ok(nullptr);
}

const ModuleFacilityHandlers RESOURCES_HANDLERS{
    RESOURCES_FACILITY, {{"close", with_args<FacilityCall, CloseResourceArgs, close_one>}}};

}  // namespace

}  // namespace tovri::gtk
