/*
 * Holds the tray facility's command names and the argument record each command reads. Each
 * record's read takes its keys in order through ArgReader, which stops at the first key that does
 * not fit.
 */
#pragma once
// The tray facility: the tray icon with its picture, menu and tooltip.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor TRAY_COMMANDS[]{
    {"new"}, {"set_icon"}, {"set_icon_as_template"}, {"set_menu"}, {"set_tooltip"}};
inline constexpr FacilityDescriptor TRAY_FACILITY{"tray", RunsIn::module, TRAY_COMMANDS, true};

// A missing or non-integer id, icon or menu stops the read with the invalid-args text. A missing
// or null tooltip leaves it empty.
struct NewTrayArgs {
  std::string id;
  std::int64_t icon = 0;
  std::int64_t menu = 0;
  std::optional<std::string> tooltip;  // the id when not given
  static void read(ArgReader& r, NewTrayArgs& a) {
    r.take("id", a.id).take("icon", a.icon).take("menu", a.menu).take("tooltip", a.tooltip);
  }
};

struct TrayIconArgs {
  std::int64_t rid = 0;
  std::int64_t icon = 0;
  static void read(ArgReader& r, TrayIconArgs& a) { r.take("rid", a.rid).take("icon", a.icon); }
};

struct TrayMenuArgs {
  std::int64_t rid = 0;
  std::int64_t menu = 0;
  static void read(ArgReader& r, TrayMenuArgs& a) { r.take("rid", a.rid).take("menu", a.menu); }
};

// Unlike tray creation, the tooltip here is required text: a missing or null tooltip is refused.
struct TrayTooltipArgs {
  std::int64_t rid = 0;
  std::string tooltip;
  static void read(ArgReader& r, TrayTooltipArgs& a) {
    r.take("rid", a.rid).take("tooltip", a.tooltip);
  }
};

struct TrayArgs {
  std::int64_t rid = 0;
  static void read(ArgReader& r, TrayArgs& a) { r.take("rid", a.rid); }
};

}  // namespace tovri
