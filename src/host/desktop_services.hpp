#pragma once
// The desktop facts and feeds that host commands answer from. The platform fills them in at
// start-up; until a platform provides one, the member keeps its neutral answer.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "shell/shell.hpp"

namespace tovri {

struct DesktopServices {
  std::function<double()> idle_seconds = [] { return 0.0; };
  std::function<bool()> fullscreen_active = [] { return false; };
  // Rows of {x, y, w, h} in logical pixels, front to back, at most 8.
  std::function<nlohmann::ordered_json()> front_windows = [] {
    return nlohmann::ordered_json::array();
  };
  std::function<bool()> app_replaceable = [] { return true; };
  // The pointer in physical pixels of the virtual screen; nothing when unknown.
  std::function<std::optional<std::pair<double, double>>()> pointer_position = [] {
    return std::optional<std::pair<double, double>>();
  };
  // The keyboard feed: switched on (starting its thread when needed) and off.
  std::function<void(const AppHandle&)> start_keys = [](const AppHandle&) {};
  std::function<void()> stop_keys = [] {};
  // The pointer feed's thread body; nothing when the platform has none.
  std::function<void(AppHandle)> follow_cursor;
};

}  // namespace tovri
