// The menu facility's handlers: a menu made whole from the page's items, popped up at the
// pointer over the calling window.
#include "shell/descriptors/menu.hpp"

#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void make_menu(const FacilityCall& call, const NewMenuArgs& args) {
  auto menu = menu_from_items(call.shell, call.view, args.items);
  if (!menu) return call.reply.error(menu.error());
  call.reply.ok(add_resource(MenuResource{*menu}));
}

void pop_up_menu(const FacilityCall& call, const PopupMenuArgs& args) {
  auto menu = resource_arg<MenuResource>(args.rid, "menu");
  if (!menu) return call.reply.error(menu.error());
  if (auto shown = popup_menu(call.shell, call.label, (*menu)->menu); !shown) {
    return call.reply.error(shown.error());
  }
  call.reply.ok(nullptr);
}

const ModuleFacilityHandlers MENU_HANDLERS{
    MENU_FACILITY,
    {{"new", with_args<FacilityCall, NewMenuArgs, make_menu>},
     {"popup", with_args<FacilityCall, PopupMenuArgs, pop_up_menu>}}};

}  // namespace

}  // namespace tovri::gtk
