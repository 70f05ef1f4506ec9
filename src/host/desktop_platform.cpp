/*
 * Fills DesktopServices with this platform's idle, fullscreen, window, keyboard and pointer
 * functions. It also turns front-window rectangles into the JSON rows that the front_windows
 * answer carries.
 */
#include "host/desktop_platform.hpp"

#include "host/key_feed.hpp"
#include "host/pointer_feed.hpp"
#include "platform/app_replaceable.hpp"
#include "platform/fullscreen_state.hpp"
#include "platform/idle_time.hpp"
#include "platform/pointer_motion.hpp"
#include "platform/pointer_position.hpp"

namespace tovri {

nlohmann::ordered_json front_windows_json(const std::vector<FrontWindowRect>& rows) {
  // ordered_json keeps each row's keys in x, y, w, h order.
  auto out = nlohmann::ordered_json::array();
  for (const auto& row : rows)
    out.push_back({{"x", row.x}, {"y", row.y}, {"w", row.w}, {"h", row.h}});
  return out;
}

DesktopServices platform_desktop_services() {
  DesktopServices desktop;
  desktop.idle_seconds = [] { return idle_seconds(); };
  desktop.fullscreen_active = [] { return fullscreen_active(); };
  desktop.front_windows = [] { return front_windows_json(front_windows()); };
  desktop.app_replaceable = [] { return app_replaceable(); };
  desktop.start_keys = [](const AppHandle& app) { start_keys(app); };
  desktop.stop_keys = [] { stop_keys(); };
  desktop.pointer_position = [] { return pointer_position(); };
  // Captures a copy of the pointer_position function assigned just above, so that assignment must
  // come first.
  desktop.follow_cursor = [where = desktop.pointer_position](const AppHandle& app) {
    follow_cursor(app, where, wait_pointer_motion);
  };
  return desktop;
}

}  // namespace tovri
