#pragma once
// Launch at login for the pages: plugin:autostart|enable, disable and is_enabled, for the running
// executable with no arguments. The shell runs it itself: it needs the platform layer, not GTK.
#include <map>
#include <string_view>

#include "shell/module_shell.hpp"

namespace tovri {

const std::map<std::string_view, FacilityHandler>& autostart_facility();

}  // namespace tovri
