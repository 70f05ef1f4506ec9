// The autostart facility's handlers: the XDG autostart entry (Windows: the Run value) of the
// running executable.
#include "shell/descriptors/autostart.hpp"

#include "platform/autostart.hpp"
#include "platform/folders.hpp"
#include "shell/facility_shell.hpp"
#include "text/utf8.hpp"

namespace tovri {

namespace {

// The login entry is keyed by the config's identifier, named after the product and points at the
// running executable; enable may replace the name.
AutostartTarget target(const ShellFacilityCall& c) {
  const ShellConfig& config = c.shell.config();
  return {config.identifier, config.product_name, current_exe_path()};
}

// A name a menu can show on one line.
bool fits_entry_name(const std::string& name) {
  // Refuses names that are empty, longer than 200 bytes or invalid UTF-8, and any with an ASCII
  // control byte such as a newline or tab, so the name stays on one line.
  constexpr std::size_t MAX_NAME_BYTES = 200;
  if (name.empty() || name.size() > MAX_NAME_BYTES || !is_valid_utf8(name)) return false;
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// A good Status answers null; a failed one passes its error text to the page.
void answer(const ShellFacilityCall& c, const Status& done) {
  done ? c.reply.ok(nullptr) : c.reply.error(done.error());
}

void enable_entry(const ShellFacilityCall& c, const EnableAutostartArgs& args) {
  AutostartTarget wanted = target(c);
  // An absent or null name keeps the product name from target(). A bad name rejects the call
  // before anything is written.
  if (args.name) {
    if (!fits_entry_name(*args.name)) {
      return reject_args(c, "name", "expected a name of one line, at most 200 bytes");
    }
    wanted.entry_name = *args.name;
  }
  answer(c, enable_autostart(wanted));
}
void disable_entry(const ShellFacilityCall& c) { answer(c, disable_autostart(target(c))); }
void answer_enabled(const ShellFacilityCall& c) { c.reply.ok(autostart_enabled(target(c))); }

const ShellFacilityHandlers AUTOSTART_HANDLERS{
    AUTOSTART_FACILITY,
    {{"enable", with_args<ShellFacilityCall, EnableAutostartArgs, enable_entry>},
     {"disable", disable_entry},
     {"is_enabled", answer_enabled}}};

}  // namespace

}  // namespace tovri
