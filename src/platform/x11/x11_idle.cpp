// Idle time from the screen-saver extension, which the server keeps for every input device; from
// the session bus where the server has no such extension (XWayland).
#include <X11/extensions/scrnsaver.h>

#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_queries.hpp"

namespace tovri::x11 {

namespace {

// 1: read; 0: no display; -1: the server lacks the extension.
int screen_saver_idle_ms(std::uint64_t* ms) {
  Query query;
  if (query.display == nullptr) return 0;
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(query.display, &event_base, &error_base)) return -1;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return 0;
  const bool ok = XScreenSaverQueryInfo(query.display, query.root, info) != 0;
  if (ok) *ms = info->idle;
  XFree(info);
  return ok ? 1 : 0;
}

}  // namespace

int idle_ms(std::uint64_t* ms) {
  const int read = screen_saver_idle_ms(ms);
  // Outside the query's lock: the bus may take a moment.
  if (read < 0) return session_idle_ms(ms);
  return read;
}

}  // namespace tovri::x11
