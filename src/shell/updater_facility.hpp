#pragma once
// The updater and process-restart facilities as the shell runs them (Linux): the updater's work
// happens in its module, loaded the first time a page uses it.
#include <functional>
#include <string>

#include "shell/shell.hpp"

namespace tovri {

// Runs `plugin:updater|<command>` with the updater's settings (`endpoints`, `pubkey`) for the
// program of `version`. `answer(ok, text)` gets JSON text or the failure's text, from another
// thread, exactly once.
void run_updater_command(const std::string& command, const Json& settings, const std::string& version,
                         std::function<void(bool, std::string)> answer);

}  // namespace tovri
