// The native surfaces the pages made, kept by the id the page holds until it closes them.
#include "shell/gtk/surfaces.hpp"

#include <map>

namespace tovri::gtk {

namespace {

struct Resources {
  std::map<std::int64_t, Resource> items;
  std::int64_t next = 1;
};

Resources& resources() {
  static Resources r;
  return r;
}

void release(Resource& r) {
  if (auto* image = std::get_if<GdkPixbuf*>(&r)) {
    g_object_unref(*image);
  } else if (auto* menu = std::get_if<MenuResource>(&r)) {
    // A menu popped up belongs to its window's toplevel until destroyed; one handed to the tray
    // may still be read there, so only our reference goes.
    if (gtk_menu_get_attach_widget(menu->menu) != nullptr)
      gtk_widget_destroy(GTK_WIDGET(menu->menu));
    g_object_unref(menu->menu);
  } else if (auto* tray = std::get_if<AppIndicator*>(&r)) {
    tray_release(*tray);
  }
}

}  // namespace

std::int64_t add_resource(Resource resource) {
  auto& r = resources();
  r.items.emplace(r.next, resource);
  return r.next++;
}

template <typename T>
T* find_resource(std::int64_t id) {
  auto& items = resources().items;
  auto found = items.find(id);
  return found == items.end() ? nullptr : std::get_if<T>(&found->second);
}

template GdkPixbuf** find_resource<GdkPixbuf*>(std::int64_t id);
template MenuResource* find_resource<MenuResource>(std::int64_t id);
template AppIndicator** find_resource<AppIndicator*>(std::int64_t id);

bool close_resource(std::int64_t id) {
  auto& items = resources().items;
  auto found = items.find(id);
  if (found == items.end()) return false;
  Resource gone = found->second;
  items.erase(found);
  release(gone);
  return true;
}

bool tray_id_taken(const std::string& tray) {
  for (auto& [id, r] : resources().items) {
    if (auto* icon = std::get_if<AppIndicator*>(&r); icon && tray == tray_id(*icon)) return true;
  }
  return false;
}

}  // namespace tovri::gtk
