#pragma once
// The image facility: pictures from the pages' RGBA bytes, for the menus and the tray.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor IMAGE_COMMANDS[]{{"new"}};
inline constexpr FacilityDescriptor IMAGE_FACILITY{"image", RunsIn::module, IMAGE_COMMANDS, true};

}  // namespace tovri
