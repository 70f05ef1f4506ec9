// The tray icon through libayatana-appindicator: a StatusNotifierItem on the session bus whose
// menu is exported over dbusmenu; the library falls back to the older tray by itself where no
// StatusNotifierWatcher runs. The item takes its picture as an icon file, so each picture is
// written to an owner-only folder of this run; the folders that ended runs left are removed first.
#include <gio/gio.h>
#include <glib/gstdio.h>

#include <deque>

#include "shell/gtk/run_folders.hpp"
#include "shell/gtk/surfaces.hpp"
#include "shell/gtk/tray_library.hpp"

namespace tovri::gtk {

namespace {

class IconFolder {
 public:
  static constexpr const char* FOLDER_PREFIX = "tovri-tray-";

  ~IconFolder() {
    for (const auto& file : files_) g_remove(file.c_str());
    if (!path_.empty()) g_rmdir(path_.c_str());
  }

  // Writes the picture as the next icon file; its path.
  Result<std::string> write(GdkPixbuf* icon) {
    if (path_.empty()) {
      remove_ended_run_folders(FOLDER_PREFIX);
      auto made = make_run_folder(FOLDER_PREFIX);  // mode 0700
      if (!made) return Error{"no folder for the tray picture: " + made.error()};
      path_ = *made;
    }
    // A new name for every picture: the tray's host reloads an icon only when its name changes.
    const std::string name = "tovri-" + std::to_string(++count_);
    const std::string file = path_ + "/" + name + ".png";
    GError* e = nullptr;
    if (!gdk_pixbuf_save(icon, file.c_str(), "png", &e, nullptr)) {
      Error error{"could not write the tray picture: " + std::string(e ? e->message : "")};
      g_clear_error(&e);
      return error;
    }
    files_.push_back(file);
    // The host may still be reading the one before.
    while (files_.size() > 2) {
      g_remove(files_.front().c_str());
      files_.pop_front();
    }
    return file;
  }

 private:
  std::string path_;
  std::deque<std::string> files_;
  unsigned count_ = 0;
};

IconFolder ICONS;

// Set by the first tray icon made: every other call has one of its icons in hand.
const TrayLibrary* LIBRARY = nullptr;

// Where no StatusNotifierWatcher runs, the library shows a GtkStatusIcon in the older (XEmbed)
// tray, which shows no tooltip of its own: the item's title is put on it as its tooltip.
constexpr const char* STATUS_ICON = "tovri-status-icon";
GtkStatusIcon* (*library_fallback)(AppIndicator*) = nullptr;
void (*library_unfallback)(AppIndicator*, GtkStatusIcon*) = nullptr;

// The library gets the session bus and watches for the tray's watcher in two steps of their own,
// then asks the watcher over the bus it got: on a busy machine the watcher could be seen first,
// and the item was never registered. Connected here first, the bus is at hand before that.
// Held for the run: the bus stays the one every later tray icon shares.
void connect_session_bus() {
  static GDBusConnection* bus = nullptr;
  if (bus == nullptr) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void tooltip_on_status_icon(AppIndicator* tray, const char* tooltip) {
  auto* icon = static_cast<GtkStatusIcon*>(g_object_get_data(G_OBJECT(tray), STATUS_ICON));
  if (icon != nullptr) gtk_status_icon_set_tooltip_text(icon, tooltip);
}
G_GNUC_END_IGNORE_DEPRECATIONS

GtkStatusIcon* fallback_with_tooltip(AppIndicator* tray) {
  GtkStatusIcon* icon = library_fallback(tray);
  g_object_set_data(G_OBJECT(tray), STATUS_ICON, icon);
  tooltip_on_status_icon(tray, LIBRARY->title(tray));
  return icon;
}

void unfallback(AppIndicator* tray, GtkStatusIcon* icon) {
  g_object_set_data(G_OBJECT(tray), STATUS_ICON, nullptr);
  library_unfallback(tray, icon);
}

void wrap_fallback(const TrayLibrary& lib) {
  if (library_fallback != nullptr) return;
  // Held for the process's life, as the library's type is.
  auto* klass = static_cast<AppIndicatorClass*>(g_type_class_ref(lib.type()));
  if (klass->fallback == nullptr || klass->unfallback == nullptr) return;
  library_fallback = klass->fallback;
  library_unfallback = klass->unfallback;
  klass->fallback = fallback_with_tooltip;
  klass->unfallback = unfallback;
}

}  // namespace

Result<AppIndicator*> tray_new(const std::string& id, GdkPixbuf* icon, GtkMenu* menu,
                               const std::string& tooltip) {
  auto opened = tray_library();
  if (!opened) return Error{opened.error()};
  const TrayLibrary* lib = *opened;
  LIBRARY = lib;
  wrap_fallback(*lib);
  // The icon by its full path, not a theme folder and a name: the library's fallback to the
  // older tray reads past the end of the theme's search path list when given a folder.
  auto file = ICONS.write(icon);
  if (!file) return Error{file.error()};
  connect_session_bus();
  AppIndicator* tray =
      lib->make(id.c_str(), file->c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (tray == nullptr) {
    return Error{"the tray icon could not be made"};
  }
  lib->set_title(tray, tooltip.c_str());
  lib->set_menu(tray, menu);
  lib->set_status(tray, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

Status tray_set_icon(AppIndicator* tray, GdkPixbuf* icon) {
  auto file = ICONS.write(icon);
  if (!file) return Error{file.error()};
  LIBRARY->set_icon(tray, file->c_str(), LIBRARY->title(tray));
  return {};
}

void tray_set_menu(AppIndicator* tray, GtkMenu* menu) { LIBRARY->set_menu(tray, menu); }

void tray_set_tooltip(AppIndicator* tray, const std::string& tooltip) {
  LIBRARY->set_title(tray, tooltip.c_str());
  tooltip_on_status_icon(tray, tooltip.c_str());
}

std::string tray_id(AppIndicator* tray) { return LIBRARY->id(tray); }

void tray_release(AppIndicator* tray) {
  LIBRARY->set_status(tray, APP_INDICATOR_STATUS_PASSIVE);
  g_object_unref(tray);
}

}  // namespace tovri::gtk
