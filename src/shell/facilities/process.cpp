// The process facility's handlers.
#include "shell/descriptors/process.hpp"

#include "platform/process_restart.hpp"
#include "shell/facility_shell.hpp"

namespace tovri {

namespace {

void exit_process(const ShellFacilityCall& c, const ExitArgs& args) {
  c.reply.ok(nullptr);
  c.shell.exit(static_cast<int>(args.code.value_or(0)));
}

// Stores written and the instance socket freed, then the executable at the path this process
// started from (where an update put the new installation) takes its place; answers only when
// that start fails.
void restart_process_now(const ShellFacilityCall& c) {
  save_changed_stores(c.shell.stores());
  c.shell.release_instance();
  c.reply.error(restart_process(start_exe_path()));
}

const ShellFacilityHandlers PROCESS_HANDLERS{
    PROCESS_FACILITY,
    {{"exit", with_args<ShellFacilityCall, ExitArgs, exit_process>},
     {"restart", restart_process_now}}};

}  // namespace

}  // namespace tovri
