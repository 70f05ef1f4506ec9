// The opener facility's handler.
#include "shell/descriptors/opener.hpp"

#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void open_in_browser(const FacilityCall& call, const OpenUrlArgs& args) {
  // open_url's failure text goes to the page as it stands; success answers null.
  if (auto opened = open_url(args.url); !opened) return call.reply.error(opened.error());
  call.reply.ok(nullptr);
}

const ModuleFacilityHandlers OPENER_HANDLERS{
    OPENER_FACILITY, {{"open_url", with_args<FacilityCall, OpenUrlArgs, open_in_browser>}}};

}  // namespace

}  // namespace tovri::gtk
