#pragma once
// The autostart facility: launch at login for the running executable, with no arguments.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor AUTOSTART_COMMANDS[]{{"enable"}, {"disable"}, {"is_enabled"}};
inline constexpr FacilityDescriptor AUTOSTART_FACILITY{"autostart", RunsIn::shell,
                                                       AUTOSTART_COMMANDS};

}  // namespace tovri
