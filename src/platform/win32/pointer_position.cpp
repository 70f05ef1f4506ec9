#include "platform/pointer_position.hpp"

#include <windows.h>

namespace tovri {

std::optional<std::pair<double, double>> pointer_position() {
  // Physical pixels once the process is per-monitor DPI aware, as a web-view shell makes it.
  POINT point{};
  if (!GetCursorPos(&point)) return std::nullopt;
  return std::pair<double, double>(point.x, point.y);
}

}  // namespace tovri
