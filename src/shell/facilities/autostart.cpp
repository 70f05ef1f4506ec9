// The autostart facility's handlers: the XDG autostart entry (Windows: the Run value) of the
// running executable.
#include "shell/descriptors/autostart.hpp"

#include "platform/autostart.hpp"
#include "platform/folders.hpp"
#include "shell/facility_shell.hpp"

namespace tovri {

namespace {

AutostartTarget target(const ShellFacilityCall& c) {
  const ShellConfig& config = c.shell.config();
  return {config.identifier, config.product_name, current_exe_path()};
}

void answer(const ShellFacilityCall& c, const Status& done) {
  done ? c.reply.ok(nullptr) : c.reply.error(done.error());
}

void enable_entry(const ShellFacilityCall& c) { answer(c, enable_autostart(target(c))); }
void disable_entry(const ShellFacilityCall& c) { answer(c, disable_autostart(target(c))); }
void answer_enabled(const ShellFacilityCall& c) { c.reply.ok(autostart_enabled(target(c))); }

const ShellFacilityHandlers AUTOSTART_HANDLERS{
    AUTOSTART_FACILITY,
    {{"enable", enable_entry}, {"disable", disable_entry}, {"is_enabled", answer_enabled}}};

}  // namespace

}  // namespace tovri
