#include "platform/idle_time.hpp"

#include <windows.h>

namespace tovri {

double idle_seconds() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof(info);
  if (!GetLastInputInfo(&info)) return 0;
  return idle_seconds_between(info.dwTime, GetTickCount());
}

}  // namespace tovri
