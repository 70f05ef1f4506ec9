#pragma once
// The desktop services of the platform the program runs on.
#include <nlohmann/json.hpp>
#include <vector>

#include "host/desktop_services.hpp"
#include "platform/front_windows.hpp"

namespace tovri {

// The `front_windows` answer: rows of x, y, w, h in that order.
nlohmann::ordered_json front_windows_json(const std::vector<FrontWindowRect>& rows);

DesktopServices platform_desktop_services();

}  // namespace tovri
