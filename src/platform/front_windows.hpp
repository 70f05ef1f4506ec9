#pragma once
// Other programs' windows in front, for the pet to sit on.
#include <cstdint>
#include <optional>
#include <vector>

namespace tovri {

inline constexpr std::size_t MAX_FRONT_WINDOWS = 8;
inline constexpr double MIN_FRONT_WINDOW_WIDTH = 120;  // logical pixels
inline constexpr double MIN_FRONT_WINDOW_HEIGHT = 80;

// One listed window in logical pixels.
struct FrontWindowRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// A window's edges in physical pixels.
struct PixelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// What a window is, read before its bounds.
struct WindowKind {
  bool visible = true;
  bool minimised = false;
  bool tool = false;         // a tool, menu, dock or other helper window
  bool own_process = false;  // one of the pet's own windows
};

// What a platform learned of one top-level window.
struct WindowFacts {
  WindowKind kind;
  std::optional<PixelRect> bounds;  // the visible frame; nothing when it could not be read
  double scale = 1;                 // the window's physical pixels per logical one
};

enum class Enumeration { go_on, stop };

// The scale of a window whose DPI is `dpi`; 1 when the DPI is unknown (0).
double scale_from_dpi(unsigned dpi);

// A window of another program that is shown as itself.
bool front_window_candidate(const WindowKind& kind);

// The row of a window with these bounds, or nothing when it is too small to sit on.
std::optional<FrontWindowRect> front_window_row(const PixelRect& bounds, double scale);

// Takes the next window in front-to-back order into `list`: stop once the list is full; a
// window that is not listed takes no place.
Enumeration collect_front_window(std::vector<FrontWindowRect>& list, const WindowFacts& window);

// The desktop's answer, front to back, without this process's windows; empty when the windows
// cannot be read.
std::vector<FrontWindowRect> front_windows();

// The same without the windows of the process `process_id` (0: none left out).
std::vector<FrontWindowRect> front_windows_excluding(std::uint32_t process_id);

}  // namespace tovri
