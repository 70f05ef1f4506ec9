#include "platform/front_windows.hpp"

namespace tovri {

double scale_from_dpi(unsigned dpi) { return dpi == 0 ? 1.0 : static_cast<double>(dpi) / 96.0; }

bool front_window_candidate(const WindowKind& kind) {
  return kind.visible && !kind.minimised && !kind.tool && !kind.own_process;
}

std::optional<FrontWindowRect> front_window_row(const PixelRect& bounds, double scale) {
  if (!(scale > 0)) scale = 1;
  // Widths in 64 bits: edges far apart must not overflow into a small or negative size.
  const double width =
      static_cast<double>(static_cast<std::int64_t>(bounds.right) - bounds.left) / scale;
  if (width < MIN_FRONT_WINDOW_WIDTH) return std::nullopt;
  const double height =
      static_cast<double>(static_cast<std::int64_t>(bounds.bottom) - bounds.top) / scale;
  if (height < MIN_FRONT_WINDOW_HEIGHT) return std::nullopt;
  return FrontWindowRect{bounds.left / scale, bounds.top / scale, width, height};
}

Enumeration collect_front_window(std::vector<FrontWindowRect>& list, const WindowFacts& window) {
  if (list.size() >= MAX_FRONT_WINDOWS) return Enumeration::stop;
  if (!front_window_candidate(window.kind) || !window.bounds) return Enumeration::go_on;
  if (auto row = front_window_row(*window.bounds, window.scale)) list.push_back(*row);
  return Enumeration::go_on;
}

}  // namespace tovri
