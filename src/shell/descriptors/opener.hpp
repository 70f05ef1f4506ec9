#pragma once
// The opener facility: web addresses opened in the user's browser.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor OPENER_COMMANDS[]{{"open_url"}};
inline constexpr FacilityDescriptor OPENER_FACILITY{"opener", RunsIn::module, OPENER_COMMANDS};

struct OpenUrlArgs {
  std::string url;
  static void read(ArgReader& r, OpenUrlArgs& a) { r.take("url", a.url); }
};

}  // namespace tovri
