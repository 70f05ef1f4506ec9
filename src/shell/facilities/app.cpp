// The app facility's handlers.
#include "shell/facilities/app.hpp"

#include "shell/module/module_shell.hpp"

namespace tovri {

namespace {

void answer_version(const ShellFacilityCall& c) { c.reply.ok(c.shell.setup.config.version); }
void answer_name(const ShellFacilityCall& c) { c.reply.ok(c.shell.setup.config.product_name); }
void answer_identifier(const ShellFacilityCall& c) { c.reply.ok(c.shell.setup.config.identifier); }

const ShellFacilityHandlers APP_HANDLERS{
    APP_FACILITY,
    {{"version", answer_version}, {"name", answer_name}, {"identifier", answer_identifier}}};

}  // namespace

}  // namespace tovri
