#pragma once
// The global-shortcut facility: accelerators grabbed on the desktop, each heard by the window
// that registered it.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor GLOBAL_SHORTCUT_COMMANDS[]{{"register"}, {"unregister_all"}};
inline constexpr FacilityDescriptor GLOBAL_SHORTCUT_FACILITY{"global-shortcut", RunsIn::shell,
                                                             GLOBAL_SHORTCUT_COMMANDS};

struct RegisterShortcutsArgs {
  nlohmann::json shortcuts;  // a list of accelerators, or one
  nlohmann::json shortcut;   // the same under its single name
  static void read(ArgReader& r, RegisterShortcutsArgs& a) {
    r.take("shortcuts", a.shortcuts).take("shortcut", a.shortcut);
  }
};

}  // namespace tovri
