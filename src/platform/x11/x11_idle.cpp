// Idle time from the screen-saver extension, which the server keeps for every input device.
#include <X11/extensions/scrnsaver.h>

#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_queries.hpp"

namespace tovri::x11 {

int idle_ms(std::uint64_t* ms) {
  Query query;
  if (query.display == nullptr) return 0;
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(query.display, &event_base, &error_base)) return 0;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return 0;
  const bool ok = XScreenSaverQueryInfo(query.display, query.root, info) != 0;
  if (ok) *ms = info->idle;
  XFree(info);
  return ok ? 1 : 0;
}

}  // namespace tovri::x11
