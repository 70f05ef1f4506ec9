#pragma once
// Launch at login for the pages: plugin:autostart|enable, disable and is_enabled, for the running
// executable with no arguments.
#include <string_view>

#include "shell/shell.hpp"

namespace tovri {

inline constexpr const char* FACILITY_AUTOSTART = "autostart";

// Answers the call; false (and no answer) when there is no such command.
bool run_autostart(std::string_view command, const ShellConfig& config, const CommandCall& call);

}  // namespace tovri
