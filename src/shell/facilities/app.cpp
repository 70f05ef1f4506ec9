// The app facility's handlers.
#include "shell/descriptors/app.hpp"

#include "shell/facility_shell.hpp"

namespace tovri {

namespace {

// Each handler answers at once with one field of the shell's config.
void answer_version(const ShellFacilityCall& c) { c.reply.ok(c.shell.config().version); }
void answer_name(const ShellFacilityCall& c) { c.reply.ok(c.shell.config().product_name); }
void answer_identifier(const ShellFacilityCall& c) { c.reply.ok(c.shell.config().identifier); }

// The keys are APP_COMMANDS' three command names, with one handler each.
const ShellFacilityHandlers APP_HANDLERS{
    APP_FACILITY,
    {{"version", answer_version}, {"name", answer_name}, {"identifier", answer_identifier}}};

}  // namespace

}  // namespace tovri
