#include "platform/front_windows.hpp"

#include <windows.h>
#include <dwmapi.h>

namespace tovri {

namespace {

std::optional<PixelRect> plain_window_rect(HWND window) {
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return std::nullopt;
  return PixelRect{rect.left, rect.top, rect.right, rect.bottom};
}

// The visible frame, without the invisible resize borders and shadow.
std::optional<PixelRect> frame_bounds(HWND window) {
  RECT rect{};
  if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &rect, sizeof(rect)))) {
    return PixelRect{rect.left, rect.top, rect.right, rect.bottom};
  }
  return plain_window_rect(window);
}

struct Collecting {
  std::vector<FrontWindowRect> list;
  DWORD own_process = 0;
};

BOOL CALLBACK collect_front_window(HWND window, LPARAM param) {
  auto& collecting = *reinterpret_cast<Collecting*>(param);
  auto& list = collecting.list;
  if (list.size() >= MAX_FRONT_WINDOWS) return FALSE;
  // The cheap tests first: most windows end here.
  WindowKind kind;
  kind.visible = IsWindowVisible(window) != FALSE;
  if (!kind.visible) return TRUE;
  kind.minimised = IsIconic(window) != FALSE;
  if (kind.minimised) return TRUE;
  kind.tool = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
  if (kind.tool) return TRUE;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  kind.own_process = collecting.own_process != 0 && process == collecting.own_process;
  if (kind.own_process) return TRUE;
  WindowFacts facts{kind, frame_bounds(window), scale_from_dpi(GetDpiForWindow(window))};
  return tovri::collect_front_window(list, facts) == Enumeration::go_on ? TRUE : FALSE;
}

}  // namespace

std::vector<FrontWindowRect> front_windows_excluding(std::uint32_t process_id) {
  Collecting collecting;
  collecting.own_process = process_id;
  // Ending early shows as a failure of EnumWindows: what was collected stands.
  EnumWindows(collect_front_window, reinterpret_cast<LPARAM>(&collecting));
  return std::move(collecting.list);
}

std::vector<FrontWindowRect> front_windows() {
  return front_windows_excluding(GetCurrentProcessId());
}

}  // namespace tovri
