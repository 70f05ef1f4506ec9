// The event facility's handlers: listeners of the calling web view, and events to the pages.
#include "shell/descriptors/event.hpp"

#include "shell/facility_shell.hpp"

namespace tovri {

namespace {

void add_listener(const ShellFacilityCall& c, const ListenArgs& args) {
  c.reply.ok(c.shell.add_listener(c.view, args.event));
}

void remove_listener(const ShellFacilityCall& c, const UnlistenArgs& args) {
  if (args.id < 0) return reject_args(c, "id", "expected a listener id");
  c.shell.remove_listener(c.view, static_cast<std::uint64_t>(args.id));
  c.reply.ok(nullptr);
}

void emit_to_all(const ShellFacilityCall& c, const EmitArgs& args) {
  c.shell.deliver_event("", args.event, args.payload);
  c.reply.ok(nullptr);
}

// To the windows of one label: `target` is the label or `{label}`.
void emit_to_window(const ShellFacilityCall& c, const EmitArgs& args) {
  const nlohmann::json& target =
      args.target.is_object() ? args.target.value("label", nlohmann::json()) : args.target;
  if (!target.is_string()) return reject_args(c, "target", "expected a window label");
  c.shell.deliver_event(target.get<std::string>(), args.event, args.payload);
  c.reply.ok(nullptr);
}

const ShellFacilityHandlers EVENT_HANDLERS{
    EVENT_FACILITY,
    {{"listen", with_args<ShellFacilityCall, ListenArgs, add_listener>},
     {"unlisten", with_args<ShellFacilityCall, UnlistenArgs, remove_listener>},
     {"emit", with_args<ShellFacilityCall, EmitArgs, emit_to_all>},
     {"emit_to", with_args<ShellFacilityCall, EmitArgs, emit_to_window>}}};

}  // namespace

}  // namespace tovri
