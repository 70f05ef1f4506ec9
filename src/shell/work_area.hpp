#pragma once
// The work area of one monitor: the monitor less the strips that panels reserve along the
// screen's edges (struts), and less what the window manager's own work area leaves out. Header
// only: the GTK module reads the facts from X, this decides.
//
// GTK gives the window manager's work area (_NET_WORKAREA) to the primary monitor alone and the
// whole rectangle to every other one, so a panel on a second monitor would go unseen; i3
// publishes no work area at all and leaves the docks' struts to say where its bar is.
//
// All figures are X's pixels, with the root window's top left corner at (0, 0).
#include <algorithm>
#include <optional>
#include <vector>

namespace tovri {

struct AreaRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const AreaRect&) const = default;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool empty() const { return width <= 0 || height <= 0; }
};

// A window's _NET_WM_STRUT_PARTIAL: widths reserved from each edge of the root window, and the
// stretch along that edge each one covers (first and last pixel, both included). A plain
// _NET_WM_STRUT reserves the whole length of each edge.
struct Strut {
  int left = 0, right = 0, top = 0, bottom = 0;
  int left_start_y = 0, left_end_y = 0, right_start_y = 0, right_end_y = 0;
  int top_start_x = 0, top_end_x = 0, bottom_start_x = 0, bottom_end_x = 0;

  // From the property's 12 numbers, or its first 4 (the older property).
  static std::optional<Strut> from_values(const std::vector<long>& v, int root_width,
                                          int root_height) {
    auto at = [&v](std::size_t i) { return static_cast<int>(v[i]); };
    if (v.size() >= 12) {
      return Strut{at(0), at(1), at(2), at(3), at(4),  at(5),
                   at(6), at(7), at(8), at(9), at(10), at(11)};
    }
    if (v.size() >= 4) {
      return Strut{at(0), at(1),           at(2), at(3),          0, root_height - 1,
                   0,     root_height - 1, 0,     root_width - 1, 0, root_width - 1};
    }
    return std::nullopt;
  }
};

namespace work_area_detail {

inline bool overlaps(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

inline AreaRect intersect(const AreaRect& a, const AreaRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace work_area_detail

// The monitor less each strut's strip that lies on it, and inside each of `wm_areas` (the window
// manager's own ideas, where it gives any) that meets the monitor at all. A strip takes the
// monitor's whole side it lies along, as a panel shorter than its edge still keeps windows from
// the rows beside it. Struts that would leave nothing (a misbehaving program) are passed over.
inline AreaRect monitor_work_area(const AreaRect& monitor, int root_width, int root_height,
                                  const std::vector<Strut>& struts,
                                  const std::vector<AreaRect>& wm_areas = {}) {
  using work_area_detail::overlaps;
  AreaRect area = monitor;
  for (const AreaRect& wm_area : wm_areas) {
    const AreaRect inside = work_area_detail::intersect(area, wm_area);
    if (!inside.empty()) area = inside;
  }
  for (const Strut& s : struts) {
    int x0 = area.x, y0 = area.y, x1 = area.right(), y1 = area.bottom();
    // Each strip as a rectangle of the root window, cut from the side of the monitor it meets.
    if (s.left > 0 && overlaps(0, s.left, monitor.x, monitor.right()) &&
        overlaps(s.left_start_y, s.left_end_y + 1, monitor.y, monitor.bottom())) {
      x0 = std::max(x0, s.left);
    }
    if (s.right > 0 && overlaps(root_width - s.right, root_width, monitor.x, monitor.right()) &&
        overlaps(s.right_start_y, s.right_end_y + 1, monitor.y, monitor.bottom())) {
      x1 = std::min(x1, root_width - s.right);
    }
    if (s.top > 0 && overlaps(0, s.top, monitor.y, monitor.bottom()) &&
        overlaps(s.top_start_x, s.top_end_x + 1, monitor.x, monitor.right())) {
      y0 = std::max(y0, s.top);
    }
    if (s.bottom > 0 &&
        overlaps(root_height - s.bottom, root_height, monitor.y, monitor.bottom()) &&
        overlaps(s.bottom_start_x, s.bottom_end_x + 1, monitor.x, monitor.right())) {
      y1 = std::min(y1, root_height - s.bottom);
    }
    if (x0 < x1 && y0 < y1) area = {x0, y0, x1 - x0, y1 - y0};
  }
  return area;
}

}  // namespace tovri
