#pragma once
// The resources facility: frees a picture, menu or tray icon the page made.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor RESOURCES_COMMANDS[]{{"close"}};
inline constexpr FacilityDescriptor RESOURCES_FACILITY{"resources", RunsIn::module,
                                                       RESOURCES_COMMANDS, true};

struct CloseResourceArgs {
  std::int64_t rid = 0;
  static void read(ArgReader& r, CloseResourceArgs& a) { r.take("rid", a.rid); }
};

}  // namespace tovri
