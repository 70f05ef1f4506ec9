// A page's facility command, allowed already: a facility of the registry the host has, run by
// the shell's own handlers or handed to the GTK module.
#include "shell/descriptors/facility_registry.hpp"
#include "shell/module/module_shell.hpp"

namespace tovri {

namespace {

// A facility marked `always` counts as provided without being listed. Any other facility must be
// named in the setup's facility list.
bool provided(const ModuleShell& shell, const FacilityDescriptor& facility) {
  return facility.always || shell.has_facility(facility.name);
}

// Hands the call to the module, which answers it through the host's `reply`; false when the
// module has no such command.
bool in_module(ModuleShell& shell, const FacilityCommand& key, const CommandCall& call,
               std::uint64_t view) {
  // The call is copied to the heap because the module may answer it later through the host's
  // `reply` callback, which takes the pointer back and deletes it. On a non-zero return the module
  // owns it. On zero the module never saw it, so it is freed here. `args` is the parsed JSON
  // value, which the module only reads during this call.
  auto* reply = new CommandCall(call);
  if (shell.module->facility_call(shell.handle, key.facility.c_str(), key.command.c_str(), view,
                                  call.label().c_str(), &call.args(), reply) != 0) {
    return true;
  }
  delete reply;
  return false;
}

bool in_shell(ModuleShell& shell, const FacilityCommand& key, const CommandCall& call,
              std::uint64_t view) {
  // A null handler means the shell has no such command. `run_facility` then rejects the call.
  auto handler = ShellFacilityHandlers::find(key.facility, key.command);
  if (handler == nullptr) return false;
  const Json& args = call.args();
  // The handler answers through the `ShellReply` that wraps the call, not through a return value.
  const ShellFacilityCall c{shell, key.facility, key.command,     args,
                            view,  call.label(), ShellReply{call}};
  handler(c);
  return true;
}

}  // namespace

// Each shell-run pair comes out as one "facility|command" text, for example "a|b". This is the
// same form the module's `facility_commands` lists.
std::vector<std::string> shell_facility_commands() {
  std::vector<std::string> out;
  for (const auto& [facility, handlers] : ShellFacilityHandlers::all()) {
    for (const auto& [command, handler] : handlers->commands()) {
      out.push_back(std::string(facility) + "|" + std::string(command));
    }
  }
  return out;
}

std::uint64_t ModuleShell::add_listener(std::uint64_t view, std::string event) {
  // Ids start at 1 and only increase, so no id is handed out twice in one run.
  const std::uint64_t id = next_listener++;
  listeners[id] = Listener{view, std::move(event)};
  return id;
}

void ModuleShell::remove_listener(std::uint64_t view, std::uint64_t id) {
  auto it = listeners.find(id);
  // The view must match, so an id alone cannot remove another page's listener. An unknown id is
  // ignored.
  if (it != listeners.end() && it->second.view == view) listeners.erase(it);
}

void ModuleShell::deliver_event(const std::string& label, const std::string& event,
                                const Json& payload) {
  tovri::deliver_event(*this, label, event, payload);
}

GlobalShortcuts& ModuleShell::shortcuts(GlobalShortcuts::Post post) {
  // The shortcuts are made on the first call. Later calls ignore their `post` argument.
  if (!global_shortcuts) global_shortcuts = std::make_unique<GlobalShortcuts>(std::move(post));
  return *global_shortcuts;
}

bool ModuleShell::post(unsigned delay_ms, std::function<void()> work) {
  return tovri::post(*this, delay_ms, std::move(work));
}

// This goes through the ops from `make_ops`, which mark the loop as ended before asking the module
// to quit.
void ModuleShell::exit(int code) { app.ops().exit(code); }

void ModuleShell::release_instance() { release_single_instance(instance); }

std::string command_not_found(const std::string& cmd) { return "command " + cmd + " not found"; }

// An unknown facility, one that is not provided, and a command with no handler all end in the same
// "command … not found" rejection.
void run_facility(ModuleShell& shell, const FacilityCommand& key, const CommandCall& call,
                  std::uint64_t view) {
  const FacilityDescriptor* facility = find_facility(key.facility);
  bool handled = false;
  if (facility != nullptr && provided(shell, *facility)) {
    handled = facility->runs_in == RunsIn::shell ? in_shell(shell, key, call, view)
                                                 : in_module(shell, key, call, view);
  }
  if (!handled) call.reject(command_not_found(call.name()));
}

}  // namespace tovri
