#pragma once
// The menu facility: native menus made whole from the page's items, popped up at the pointer.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor MENU_COMMANDS[]{{"new"}, {"popup"}};
inline constexpr FacilityDescriptor MENU_FACILITY{"menu", RunsIn::module, MENU_COMMANDS, true};

struct NewMenuArgs {
  nlohmann::json items;
  static void read(ArgReader& r, NewMenuArgs& a) { r.take("items", a.items); }
};

struct PopupMenuArgs {
  std::int64_t rid = 0;
  static void read(ArgReader& r, PopupMenuArgs& a) { r.take("rid", a.rid); }
};

}  // namespace tovri
