// The facility commands of the pages: the facilities the shell runs itself are in the table here,
// every other one goes to the GTK module's table (src/shell/gtk/module_facilities.cpp).
#include <array>
#include <string_view>

#include "shell/autostart_facility.hpp"
#include "platform/process_restart.hpp"
#include "shell/invalid_args.hpp"
#include "shell/module_shell.hpp"

namespace tovri {

namespace {

void app_version(const FacilityCall& c) { c.call.resolve(c.shell.setup.config.version); }
void app_name(const FacilityCall& c) { c.call.resolve(c.shell.setup.config.product_name); }
void app_identifier(const FacilityCall& c) { c.call.resolve(c.shell.setup.config.identifier); }

void event_listen(const FacilityCall& c) {
  auto event = c.call.string_arg("event");
  if (!event) return;
  const std::uint64_t id = c.shell.next_listener++;
  c.shell.listeners[id] = Listener{c.view, *event};
  c.call.resolve(id);
}

void event_unlisten(const FacilityCall& c) {
  const Json& args = c.call.args();
  auto id = args.find("id");
  if (id == args.end() || !id->is_number_integer() || id->get<std::int64_t>() < 0) {
    return c.call.reject(invalid_args("id", c.command, "expected a listener id"));
  }
  auto& listeners = c.shell.listeners;
  auto it = listeners.find(id->get<std::uint64_t>());
  if (it != listeners.end() && it->second.view == c.view) listeners.erase(it);
  c.call.resolve(nullptr);
}

// To every web view (`emit`) or to the windows of one label (`emit_to`).
void event_emit(const FacilityCall& c) {
  const Json& args = c.call.args();
  std::string target;
  if (c.command == "emit_to") {
    auto found = args.find("target");
    if (found != args.end() && found->is_object() && found->contains("label")) {
      found = found->find("label");
    }
    if (found == args.end() || !found->is_string()) {
      return c.call.reject(invalid_args("target", c.command, "expected a window label"));
    }
    target = found->get<std::string>();
  }
  auto event = c.call.string_arg("event");
  if (!event) return;
  auto payload = args.find("payload");
  deliver_event(c.shell, target, *event, payload == args.end() ? Json() : *payload);
  c.call.resolve(nullptr);
}

void store_command_call(const FacilityCall& c) {
  StoreAnswer answer = store_command(c.shell.stores, c.command, c.call.args());
  if (answer.changed != 0) schedule_store_save(c.shell, answer.changed);
  answer.ok ? c.call.resolve(answer.value) : c.call.reject(answer.error);
}

void process_exit(const FacilityCall& c) {
  const Json& args = c.call.args();
  int code = 0;
  if (auto found = args.find("code"); found != args.end()) {
    if (!found->is_number_integer()) {
      return c.call.reject(invalid_args("code", c.command, "expected a whole number"));
    }
    code = static_cast<int>(found->get<std::int64_t>());
  }
  c.call.resolve(nullptr);
  c.shell.app.ops().exit(code);
}

// Global shortcuts grab keys on the desktop module's own X connection; a key reaches the window
// that registered it as the event `global-shortcut` with `shortcut` and `state` ("Pressed" once
// while held, then "Released").
GlobalShortcuts& shortcuts_of(ModuleShell& shell) {
  if (!shell.shortcuts) {
    ModuleShell* s = &shell;
    shell.shortcuts = std::make_unique<GlobalShortcuts>([s](int id, bool pressed) {
      post(*s, 0, [s, id, pressed] {
        const auto* grab = s->shortcuts ? s->shortcuts->find(id) : nullptr;
        if (grab == nullptr) return;
        deliver_event(
            *s, grab->label, "global-shortcut",
            Json{{"shortcut", grab->accelerator}, {"state", pressed ? "Pressed" : "Released"}});
      });
    });
  }
  return *shell.shortcuts;
}

void shortcut_register(const FacilityCall& c) {
  const Json& args = c.call.args();
  auto list = args.find("shortcuts");
  if (list == args.end()) list = args.find("shortcut");
  Json wanted = list == args.end() ? Json() : *list;
  if (wanted.is_string()) wanted = Json::array({wanted});
  if (auto error = shortcuts_of(c.shell).register_all(wanted, c.call.label()))
    return c.call.reject(*error);
  c.call.resolve(nullptr);
}

void shortcut_unregister_all(const FacilityCall& c) {
  shortcuts_of(c.shell).unregister_all();
  c.call.resolve(nullptr);
}

// Stores written and the instance socket freed, then the executable at the path this process
// started from (where an update put the new installation) takes its place; answers only when
// that start fails.
void process_restart(const FacilityCall& c) {
  save_changed_stores(c.shell.stores);
  release_single_instance(c.shell.instance);
  c.call.reject(restart_process(start_exe_path()));
}

using FacilityCommands = std::map<std::string_view, FacilityHandler>;

FacilityCommands store_facility() {
  FacilityCommands commands;
  for (auto name : store_commands()) commands.emplace(name, store_command_call);
  return commands;
}

// The facilities the shell runs itself, by name, and their commands.
const std::map<std::string_view, FacilityCommands>& shell_facilities() {
  static const std::map<std::string_view, FacilityCommands> table{
      {"app", {{"version", app_version}, {"name", app_name}, {"identifier", app_identifier}}},
      {"event",
       {{"listen", event_listen},
        {"unlisten", event_unlisten},
        {"emit", event_emit},
        {"emit_to", event_emit}}},
      {"store", store_facility()},
      {"process", {{"exit", process_exit}, {"restart", process_restart}}},
      {"global-shortcut",
       {{"register", shortcut_register}, {"unregister_all", shortcut_unregister_all}}},
      {"autostart", autostart_facility()},
  };
  return table;
}

// Every shell has these; the others run only when the host registered them (AppSetup::facilities).
constexpr std::array<std::string_view, 7> CORE_FACILITIES{"app",  "event", "window",   "image",
                                                          "menu", "tray",  "resources"};

bool provided(const ModuleShell& shell, std::string_view facility) {
  return std::find(CORE_FACILITIES.begin(), CORE_FACILITIES.end(), facility) !=
             CORE_FACILITIES.end() ||
         shell.has_facility(facility);
}

// Hands the call to the module, which answers it through the host's `reply`; false when the
// module has no such command.
bool in_module(const FacilityCall& c) {
  auto* reply = new CommandCall(c.call);
  const std::string args = json_text(c.call.args());
  if (c.shell.module->facility_call(c.shell.handle, c.facility.c_str(), c.command.c_str(), c.view,
                                    c.call.label().c_str(), args.c_str(), reply) != 0) {
    return true;
  }
  delete reply;
  return false;
}

}  // namespace

std::vector<std::string> shell_facility_commands() {
  std::vector<std::string> out;
  for (const auto& [facility, commands] : shell_facilities()) {
    for (const auto& [command, handler] : commands) {
      out.push_back(std::string(facility) + "|" + std::string(command));
    }
  }
  return out;
}

std::string command_not_found(const std::string& cmd) { return "command " + cmd + " not found"; }

void run_facility(ModuleShell& shell, const FacilityCommand& key, const CommandCall& call,
                  std::uint64_t view) {
  const FacilityCall c{shell, call, key.facility, key.command, view};
  bool handled = false;
  if (provided(shell, key.facility)) {
    const auto& table = shell_facilities();
    auto facility = table.find(key.facility);
    if (facility == table.end()) {
      handled = in_module(c);
    } else if (auto command = facility->second.find(key.command);
               command != facility->second.end()) {
      command->second(c);
      handled = true;
    }
  }
  if (!handled) call.reject(command_not_found(call.name()));
}

}  // namespace tovri
