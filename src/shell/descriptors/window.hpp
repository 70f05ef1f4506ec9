#pragma once
// The window facility: the calling window's (or the one `label` names) place, size, title and
// input, and the monitors. The host's own operations (focus, unminimize, make_unfocusable) are
// not the pages'.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor WINDOW_COMMANDS[]{
    {"cursor_position"},
    {"primary_monitor"},
    {"available_monitors"},
    {"scale_factor"},
    {"inner_position"},
    {"outer_position"},
    {"inner_size"},
    {"outer_size"},
    {"current_monitor"},
    {"show"},
    {"hide"},
    {"focus", Grant::host},
    {"unminimize", Grant::host},
    {"make_unfocusable", Grant::host},
    {"set_position"},
    {"start_dragging"},
    {"set_size"},
    {"set_title"},
    {"set_ignore_cursor_events"},
    {"set_shape"},
};
inline constexpr FacilityDescriptor WINDOW_FACILITY{"window", RunsIn::module, WINDOW_COMMANDS,
                                                    true};

struct PositionArgs {
  double x = 0, y = 0;
  static void read(ArgReader& r, PositionArgs& a) { r.take("x", a.x).take("y", a.y); }
};

struct SizeArgs {
  double width = 0, height = 0;
  static void read(ArgReader& r, SizeArgs& a) { r.take("width", a.width).take("height", a.height); }
};

struct TitleArgs {
  std::string title;
  static void read(ArgReader& r, TitleArgs& a) { r.take("title", a.title); }
};

struct IgnoreCursorArgs {
  bool ignore = false;
  static void read(ArgReader& r, IgnoreCursorArgs& a) { r.take("ignore", a.ignore); }
};

}  // namespace tovri
