#pragma once
// The autostart facility: launch at login for the running executable, with no arguments.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor AUTOSTART_COMMANDS[]{{"enable"}, {"disable"}, {"is_enabled"}};
inline constexpr FacilityDescriptor AUTOSTART_FACILITY{"autostart", RunsIn::shell,
                                                       AUTOSTART_COMMANDS};

// `name`: the login entry's name in the page's language (the product's name when absent).
struct EnableAutostartArgs {
  std::optional<std::string> name;
  static void read(ArgReader& r, EnableAutostartArgs& a) { r.take("name", a.name); }
};

}  // namespace tovri
