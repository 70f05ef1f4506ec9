// The global-shortcut facility's handlers. The keys are grabbed on the desktop module's own X
// connection; a key reaches the window that registered it as the event `global-shortcut` with
// `shortcut` and `state` ("Pressed" once while held, then "Released").
#include "shell/descriptors/global_shortcut.hpp"

#include "shell/facility_shell.hpp"

namespace tovri {

namespace {

GlobalShortcuts& shortcuts_of(FacilityShell& shell) {
  FacilityShell* s = &shell;
  return shell.shortcuts([s](int id, bool pressed) {
    s->post(0, [s, id, pressed] {
      const auto* shortcuts = s->shortcuts_made();
      const auto* grab = shortcuts != nullptr ? shortcuts->find(id) : nullptr;
      if (grab == nullptr) return;
      s->deliver_event(
          grab->label, "global-shortcut",
          Json{{"shortcut", grab->accelerator}, {"state", pressed ? "Pressed" : "Released"}});
    });
  });
}

void register_shortcuts(const ShellFacilityCall& c, const RegisterShortcutsArgs& args) {
  Json wanted = args.shortcuts.is_null() ? args.shortcut : args.shortcuts;
  if (wanted.is_string()) wanted = Json::array({wanted});
  if (auto registered = shortcuts_of(c.shell).register_all(wanted, c.label); !registered) {
    return c.reply.error(registered.error());
  }
  c.reply.ok(nullptr);
}

void unregister_shortcuts(const ShellFacilityCall& c) {
  shortcuts_of(c.shell).unregister_all();
  c.reply.ok(nullptr);
}

const ShellFacilityHandlers GLOBAL_SHORTCUT_HANDLERS{
    GLOBAL_SHORTCUT_FACILITY,
    {{"register", with_args<ShellFacilityCall, RegisterShortcutsArgs, register_shortcuts>},
     {"unregister_all", unregister_shortcuts}}};

}  // namespace

}  // namespace tovri
