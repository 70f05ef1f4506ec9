// The tray facility's handlers: the tray icon made once with its picture, menu and tooltip, each
// of them changed later.
#include "shell/descriptors/tray.hpp"

#include "shell/gtk/facility.hpp"
#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

namespace {

void make_tray(const FacilityCall& call, const NewTrayArgs& args) {
  // The page chooses the tray id, so a repeated id fails here before any picture or menu is looked
  // up.
  if (tray_id_taken(args.id)) {
    return call.reply.error("a tray icon with the id `" + args.id + "` exists already");
  }
  auto icon = resource_arg<GdkPixbuf*>(args.icon, "picture");
  if (!icon) return call.reply.error(icon.error());
  auto menu = resource_arg<MenuResource>(args.menu, "menu");
  if (!menu) return call.reply.error(menu.error());
  // Without a tooltip the id shows instead: a tray with id "main" and no tooltip has the tooltip
  // "main".
  auto tray = tray_new(args.id, **icon, (*menu)->menu, args.tooltip.value_or(args.id));
  if (!tray) return call.reply.error(tray.error());
  // The answer is the tray's resource id, which the set_ commands take as `rid` and the resources
  // facility's close frees.
  call.reply.ok(add_resource(*tray));
}

void set_tray_icon(const FacilityCall& call, const TrayIconArgs& args) {
  auto tray = resource_arg<AppIndicator*>(args.rid, "tray icon");
  if (!tray) return call.reply.error(tray.error());
  auto icon = resource_arg<GdkPixbuf*>(args.icon, "picture");
  if (!icon) return call.reply.error(icon.error());
  // Only setting the icon can fail here; setting the menu and the tooltip return nothing to check.
  if (auto set = tray_set_icon(**tray, **icon); !set) return call.reply.error(set.error());
  call.reply.ok(nullptr);
}

void set_tray_menu(const FacilityCall& call, const TrayMenuArgs& args) {
  auto tray = resource_arg<AppIndicator*>(args.rid, "tray icon");
  if (!tray) return call.reply.error(tray.error());
  auto menu = resource_arg<MenuResource>(args.menu, "menu");
  if (!menu) return call.reply.error(menu.error());
  tray_set_menu(**tray, (*menu)->menu);
  call.reply.ok(nullptr);
}

void set_tray_tooltip(const FacilityCall& call, const TrayTooltipArgs& args) {
  auto tray = resource_arg<AppIndicator*>(args.rid, "tray icon");
  if (!tray) return call.reply.error(tray.error());
  tray_set_tooltip(**tray, args.tooltip);
  call.reply.ok(nullptr);
}

// Template pictures are a menu-bar idea of macOS; here the picture shows as it is.
void keep_tray_icon(const FacilityCall& call, const TrayArgs& args) {
  // The id is still checked, so a wrong one is answered with the same error the other tray
  // commands give, though nothing changes.
  auto tray = resource_arg<AppIndicator*>(args.rid, "tray icon");
  if (!tray) return call.reply.error(tray.error());
  call.reply.ok(nullptr);
}

// Each command name maps to its handler, which reads that command's record before it runs.
const ModuleFacilityHandlers TRAY_HANDLERS{
    TRAY_FACILITY,
    {{"new", with_args<FacilityCall, NewTrayArgs, make_tray>},
     {"set_icon", with_args<FacilityCall, TrayIconArgs, set_tray_icon>},
     {"set_icon_as_template", with_args<FacilityCall, TrayArgs, keep_tray_icon>},
     {"set_menu", with_args<FacilityCall, TrayMenuArgs, set_tray_menu>},
     {"set_tooltip", with_args<FacilityCall, TrayTooltipArgs, set_tray_tooltip>}}};

}  // namespace

}  // namespace tovri::gtk
