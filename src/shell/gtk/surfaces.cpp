// The page side of the native surfaces: resource ids and the facility commands.
#include "shell/gtk/surfaces.hpp"

#include "shell/gtk/facility.hpp"

#include <map>
#include <variant>

namespace tovri::gtk {

namespace {

using Resource = std::variant<GdkPixbuf*, MenuResource, AppIndicator*>;

struct Resources {
  std::map<std::int64_t, Resource> items;
  std::int64_t next = 1;

  std::int64_t add(Resource r) {
    items.emplace(next, r);
    return next++;
  }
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

// The resource `key` of the arguments, of type T; nothing and `error` when there is none.
template <typename T>
T* find(const Json& args, const char* key, const char* what, std::string& error) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number_integer()) {
    error = std::string("invalid args `") + key + "`: expected the id of a " + what;
    return nullptr;
  }
  auto& items = resources().items;
  auto found = items.find(it->get<std::int64_t>());
  T* out = found == items.end() ? nullptr : std::get_if<T>(&found->second);
  if (out == nullptr) error = "no " + std::string(what) + " with the id " + it->dump();
  return out;
}

std::optional<std::string> text_arg(const Json& args, const char* key, std::string& error) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) {
    error = std::string("invalid args `") + key + "`: expected a text";
    return std::nullopt;
  }
  return it->get<std::string>();
}

bool tray_id_taken(const std::string& id) {
  for (auto& [rid, r] : resources().items) {
    if (auto* tray = std::get_if<AppIndicator*>(&r); tray && id == tray_id(*tray)) return true;
  }
  return false;
}

bool done(std::string& result) {
  result = "null";
  return true;
}

bool made(std::string& result, std::int64_t rid) {
  result = std::to_string(rid);
  return true;
}

bool run(GtkShell& shell, std::uint64_t view, const std::string& label, const std::string& key,
         const Json& args, std::string& result) {
  std::string& error = result;
  auto& r = resources();
  if (key == "image|new") {
    GdkPixbuf* image = image_from_args(args, error);
    return image && made(result, r.add(image));
  }
  if (key == "menu|new") {
    GtkMenu* menu =
        menu_from_items(shell, view, args.contains("items") ? args["items"] : Json(), error);
    return menu && made(result, r.add(MenuResource{menu}));
  }
  if (key == "menu|popup") {
    auto* menu = find<MenuResource>(args, "rid", "menu", error);
    return menu && popup_menu(shell, label, menu->menu, error) && done(result);
  }
  if (key == "resources|close") {
    auto it = args.find("rid");
    auto found = it != args.end() && it->is_number_integer() ? r.items.find(it->get<std::int64_t>())
                                                             : r.items.end();
    if (found == r.items.end()) {
      error = "invalid args `rid`: no resource with that id";
      return false;
    }
    Resource gone = found->second;
    r.items.erase(found);
    release(gone);
    return done(result);
  }
  if (key == "tray|new") {
    auto id = text_arg(args, "id", error);
    if (!id) return false;
    if (tray_id_taken(*id)) {
      error = "a tray icon with the id `" + *id + "` exists already";
      return false;
    }
    auto** icon = find<GdkPixbuf*>(args, "icon", "picture", error);
    if (!icon) return false;
    auto* menu = find<MenuResource>(args, "menu", "menu", error);
    if (!menu) return false;
    auto tooltip = args.contains("tooltip") ? text_arg(args, "tooltip", error)
                                            : std::optional<std::string>(*id);
    if (!tooltip) return false;
    AppIndicator* tray = tray_new(*id, *icon, menu->menu, *tooltip, error);
    return tray && made(result, r.add(tray));
  }
  if (key.rfind("tray|", 0) == 0) {
    auto** tray = find<AppIndicator*>(args, "rid", "tray icon", error);
    if (!tray) return false;
    if (key == "tray|set_icon") {
      auto** icon = find<GdkPixbuf*>(args, "icon", "picture", error);
      return icon && tray_set_icon(*tray, *icon, error) && done(result);
    }
    if (key == "tray|set_menu") {
      auto* menu = find<MenuResource>(args, "menu", "menu", error);
      if (!menu) return false;
      tray_set_menu(*tray, menu->menu);
      return done(result);
    }
    if (key == "tray|set_tooltip") {
      auto tooltip = text_arg(args, "tooltip", error);
      if (!tooltip) return false;
      tray_set_tooltip(*tray, *tooltip);
      return done(result);
    }
    // Template pictures are a menu-bar idea of macOS; here the picture shows as it is.
    if (key == "tray|set_icon_as_template") return done(result);
  }
  if (key == "opener|open_url") return open_url(args, error) && done(result);
  error = "command plugin:" + key + " not found";
  return false;
}

}  // namespace

bool call_surface(GtkShell& shell, std::uint64_t view, const std::string& label,
                  const std::string& key, const Json& args, std::string& result) {
  return run(shell, view, label, key, args.is_object() ? args : Json::object(), result);
}

void answer_surface(const FacilityCall& call, const char* facility) {
  std::string result;
  const std::string key = std::string(facility) + "|" + std::string(call.command);
  if (call_surface(call.shell, call.view, call.label, key, call.args, result)) {
    call.reply.ok_text(result);
  } else {
    call.reply.error(result);
  }
}

}  // namespace tovri::gtk
