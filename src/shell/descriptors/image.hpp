#pragma once
// The image facility: pictures from the pages' RGBA bytes, for the menus and the tray.
#include "shell/facility.hpp"

namespace tovri {

inline constexpr CommandDescriptor IMAGE_COMMANDS[]{{"new"}};
inline constexpr FacilityDescriptor IMAGE_FACILITY{"image", RunsIn::module, IMAGE_COMMANDS, true};

// A picture as `new` takes it: `rgba` a list of width x height x 4 bytes, row by row.
struct NewImageArgs {
  std::int64_t width = 0;
  std::int64_t height = 0;
  nlohmann::json rgba;
  static void read(ArgReader& r, NewImageArgs& a) {
    r.take("width", a.width).take("height", a.height).take("rgba", a.rgba);
  }
};

}  // namespace tovri
