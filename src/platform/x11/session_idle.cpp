// Idle time from the session bus, where X has none to give: XWayland lacks the screen-saver
// extension, as the compositor alone sees the user's input. GNOME's compositor answers on its
// idle monitor; KDE and others on the screen saver's interface, in milliseconds as KDE does.
#include <gio/gio.h>

#include <atomic>

#include "platform/x11/x11_queries.hpp"

namespace tovri::x11 {

namespace {

struct IdleSource {
  const char* name;
  const char* path;
  const char* interface;
  const char* method;
  const char* reply;  // "(t)" or "(u)"
};

constexpr IdleSource SOURCES[] = {
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
     "org.gnome.Mutter.IdleMonitor", "GetIdletime", "(t)"},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "GetSessionIdleTime", "(u)"},
};
constexpr int COUNT = sizeof(SOURCES) / sizeof(SOURCES[0]);
// The page asks every second: a bus that does not answer must not hold it up for long.
constexpr int CALL_TIMEOUT_MS = 500;

// The source that answered last, tried first next time.
std::atomic<int> last_source{0};

bool ask(GDBusConnection* bus, const IdleSource& source, std::uint64_t* ms) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, source.name, source.path, source.interface, source.method, nullptr,
      G_VARIANT_TYPE(source.reply), G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr,
      nullptr);
  if (reply == nullptr) return false;
  if (source.reply[1] == 't') {
    guint64 value = 0;
    g_variant_get(reply, "(t)", &value);
    *ms = value;
  } else {
    guint32 value = 0;
    g_variant_get(reply, "(u)", &value);
    *ms = value;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace

int session_idle_ms(std::uint64_t* ms) {
  // The process's shared connection; none without a session bus.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return 0;
  const int first = last_source.load();
  int found = -1;
  for (int n = 0; n < COUNT && found < 0; ++n) {
    const int i = (first + n) % COUNT;
    if (ask(bus, SOURCES[i], ms)) found = i;
  }
  g_object_unref(bus);
  if (found < 0) return 0;
  last_source.store(found);
  return 1;
}

}  // namespace tovri::x11
