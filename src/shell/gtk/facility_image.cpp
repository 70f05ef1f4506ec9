// The image facility's handler: a picture from the page's RGBA bytes, kept until closed.
#include "shell/descriptors/image.hpp"

#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void make_image(const FacilityCall& call, const NewImageArgs& args) {
  auto image = image_from_args(args);
  if (!image) return call.reply.error(image.error());
  call.reply.ok(add_resource(*image));
}

const ModuleFacilityHandlers IMAGE_HANDLERS{
    IMAGE_FACILITY, {{"new", with_args<FacilityCall, NewImageArgs, make_image>}}};

}  // namespace

}  // namespace tovri::gtk
