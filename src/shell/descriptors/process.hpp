#pragma once
// The process facility: exit with a code (the shell's test host only) and restart from the path
// this process started from.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor PROCESS_COMMANDS[]{{"exit", Grant::host}, {"restart"}};
inline constexpr FacilityDescriptor PROCESS_FACILITY{"process", RunsIn::shell, PROCESS_COMMANDS};

struct ExitArgs {
  std::optional<std::int64_t> code;
  static void read(ArgReader& r, ExitArgs& a) { r.take("code", a.code); }
};

}  // namespace tovri
