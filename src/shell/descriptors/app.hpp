#pragma once
// The app facility: the running app's version, name and identifier.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor APP_COMMANDS[]{{"version"}, {"name"}, {"identifier"}};
inline constexpr FacilityDescriptor APP_FACILITY{"app", RunsIn::shell, APP_COMMANDS, true};

}  // namespace tovri
