#pragma once
// The updater facility: check the manifest, download and check the offered archive, install it.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor UPDATER_COMMANDS[]{
    {"check"}, {"download"}, {"install"}, {"download_and_install"}};
inline constexpr FacilityDescriptor UPDATER_FACILITY{"updater", RunsIn::module, UPDATER_COMMANDS};

}  // namespace tovri
