#pragma once
// The event facility: a page's listeners, and events sent to every web view or one window's.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor EVENT_COMMANDS[]{
    {"listen"}, {"unlisten"}, {"emit"}, {"emit_to"}};
inline constexpr FacilityDescriptor EVENT_FACILITY{"event", RunsIn::shell, EVENT_COMMANDS, true};

struct ListenArgs {
  std::string event;
  static void read(ArgReader& r, ListenArgs& a) { r.take("event", a.event); }
};

struct UnlistenArgs {
  std::int64_t id = 0;
  static void read(ArgReader& r, UnlistenArgs& a) { r.take("id", a.id); }
};

struct EmitArgs {
  std::string event;
  nlohmann::json payload;
  nlohmann::json target;  // emit_to: a window label, or `{label}`
  static void read(ArgReader& r, EmitArgs& a) {
    r.take("event", a.event).take("payload", a.payload).take("target", a.target);
  }
};

}  // namespace tovri
