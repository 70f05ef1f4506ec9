// The store facility's handler: every command goes to the stores (settings_store.hpp), and a
// change is written once the changes have gone quiet.
#include "shell/descriptors/store.hpp"

#include "shell/facility_shell.hpp"

namespace tovri {

namespace {

void schedule_store_save(FacilityShell& shell, std::uint64_t id) {
  auto& open = shell.stores().open;
  auto it = open.find(id);
  if (it == open.end()) return;
  const std::uint64_t changes = it->second.changes;
  shell.post(STORE_SAVE_DELAY_MS, [&shell, id, changes] {
    auto& open = shell.stores().open;
    auto store = open.find(id);
    // A later change has a timer of its own: write once the changes have gone quiet.
    if (store == open.end() || store->second.changes != changes) return;
    // A failed write keeps the store changed: the next change or the exit tries again.
    (void)save_store_if_changed(store->second);
  });
}

void run_store_command(const ShellFacilityCall& c) {
  StoreAnswer answer = store_command(c.shell.stores(), c.command, c.args);
  if (answer.changed != 0) schedule_store_save(c.shell, answer.changed);
  answer.ok ? c.reply.ok(answer.value) : c.reply.error(answer.error);
}

ShellFacilityHandlers::Commands store_handlers() {
  ShellFacilityHandlers::Commands commands;
  for (const auto& command : STORE_FACILITY.commands) {
    commands.emplace(command.name, run_store_command);
  }
  return commands;
}

const ShellFacilityHandlers STORE_HANDLERS{STORE_FACILITY, store_handlers()};

}  // namespace

}  // namespace tovri
