// The tray icon through libayatana-appindicator: a StatusNotifierItem on the session bus whose
// menu is exported over dbusmenu; the library falls back to the older tray by itself where no
// StatusNotifierWatcher runs. The item takes its picture as an icon file, so each picture is
// written to an owner-only folder of this run.
#include <glib/gstdio.h>

#include <deque>

#include "shell/gtk/surfaces.hpp"
#include "shell/gtk/tray_library.hpp"

namespace tovri::gtk {

namespace {

class IconFolder {
 public:
  ~IconFolder() {
    for (const auto& file : files_) g_remove(file.c_str());
    if (!path_.empty()) g_rmdir(path_.c_str());
  }

  // Writes the picture as the next icon file; its path or nothing and `error`.
  std::optional<std::string> write(GdkPixbuf* icon, std::string& error) {
    if (path_.empty()) {
      GError* e = nullptr;
      gchar* made = g_dir_make_tmp("tovri-tray-XXXXXX", &e);  // mode 0700
      if (made == nullptr) {
        error = "no folder for the tray picture: " + std::string(e ? e->message : "");
        g_clear_error(&e);
        return std::nullopt;
      }
      path_ = made;
      g_free(made);
    }
    // A new name for every picture: the tray's host reloads an icon only when its name changes.
    const std::string name = "tovri-" + std::to_string(++count_);
    const std::string file = path_ + "/" + name + ".png";
    GError* e = nullptr;
    if (!gdk_pixbuf_save(icon, file.c_str(), "png", &e, nullptr)) {
      error = "could not write the tray picture: " + std::string(e ? e->message : "");
      g_clear_error(&e);
      return std::nullopt;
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

}  // namespace

AppIndicator* tray_new(const std::string& id, GdkPixbuf* icon, GtkMenu* menu,
                       const std::string& tooltip, std::string& error) {
  const TrayLibrary* lib = tray_library(error);
  if (lib == nullptr) return nullptr;
  LIBRARY = lib;
  // The icon by its full path, not a theme folder and a name: the library's fallback to the
  // older tray reads past the end of the theme's search path list when given a folder.
  auto file = ICONS.write(icon, error);
  if (!file) return nullptr;
  AppIndicator* tray =
      lib->make(id.c_str(), file->c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (tray == nullptr) {
    error = "the tray icon could not be made";
    return nullptr;
  }
  lib->set_title(tray, tooltip.c_str());
  lib->set_menu(tray, menu);
  lib->set_status(tray, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

bool tray_set_icon(AppIndicator* tray, GdkPixbuf* icon, std::string& error) {
  auto file = ICONS.write(icon, error);
  if (!file) return false;
  LIBRARY->set_icon(tray, file->c_str(), LIBRARY->title(tray));
  return true;
}

void tray_set_menu(AppIndicator* tray, GtkMenu* menu) { LIBRARY->set_menu(tray, menu); }

void tray_set_tooltip(AppIndicator* tray, const std::string& tooltip) {
  LIBRARY->set_title(tray, tooltip.c_str());
}

std::string tray_id(AppIndicator* tray) { return LIBRARY->id(tray); }

void tray_release(AppIndicator* tray) {
  LIBRARY->set_status(tray, APP_INDICATOR_STATUS_PASSIVE);
  g_object_unref(tray);
}

}  // namespace tovri::gtk
