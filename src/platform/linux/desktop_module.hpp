#pragma once
// The X11 desktop module, loaded on first use from beside the executable (or its ../lib/tovri/).
#include "platform/x11/desktop_module_abi.h"

namespace tovri {

// Nothing when the module is missing or does not match: the callers then give neutral answers.
const tovri_desktop_module* desktop_module();

}  // namespace tovri
