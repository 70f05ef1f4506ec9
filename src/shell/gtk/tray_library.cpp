/*
 * Opens the tray library on the first call of tray_library and binds its eight functions into a
 * TrayLibrary. The outcome, either the functions or an error text, is kept in a function-local
 * static, so every later call returns the same result without trying to open the library again.
 */
#include "shell/gtk/tray_library.hpp"

#include <dlfcn.h>

namespace tovri::gtk {

namespace {

constexpr const char* TRAY_LIBRARY_FILE = "libayatana-appindicator3.so.1";

struct Opened {
  TrayLibrary functions;
  std::string error;  // empty once opened
};

template <typename F>
bool take(void* library, const char* name, F& out, std::string& missing) {
  out = reinterpret_cast<F>(dlsym(library, name));
  if (out == nullptr) missing = name;
  return out != nullptr;
}

Opened open_tray_library() {
  Opened opened;
  // Never closed: the library registers its object types with GLib for the process's life.
  void* library = dlopen(TRAY_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror may give null; the message then says "not found" instead.
    const char* why = dlerror();
    opened.error = std::string("no tray icon: ") + TRAY_LIBRARY_FILE + " could not be loaded (" +
                   (why ? why : "not found") + ")";
    return opened;
  }
  TrayLibrary& f = opened.functions;
  std::string e;
  // Each take records the name of a symbol it cannot find in `e`; the && chain stops at the first
  // missing one, so the error names only that symbol.
  if (take(library, "app_indicator_get_type", f.type, e) &&
      take(library, "app_indicator_new", f.make, e) &&
      take(library, "app_indicator_get_id", f.id, e) &&
      take(library, "app_indicator_get_title", f.title, e) &&
      take(library, "app_indicator_set_title", f.set_title, e) &&
      take(library, "app_indicator_set_icon_full", f.set_icon, e) &&
      take(library, "app_indicator_set_menu", f.set_menu, e) &&
      take(library, "app_indicator_set_status", f.set_status, e))
    return opened;
  opened.error = "no tray icon: the tray library has no " + e;
  return opened;
}

}  // namespace

Result<const TrayLibrary*> tray_library() {
  // Initialized on the first call only; a failed open is never retried.
  static const Opened opened = open_tray_library();
  if (!opened.error.empty()) return Error{opened.error};
  return &opened.functions;
}

}  // namespace tovri::gtk
