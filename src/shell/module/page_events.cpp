// Events to the pages: raised by the host, by a facility of the module or by a window's move.
#include <set>

#include "shell/module/module_shell.hpp"

namespace tovri {

namespace {

// Raises `event` on the one web view `view`, for its listeners of that event.
void raise_on_view(ModuleShell& shell, std::uint64_t view, std::string_view event,
                   std::string_view payload_json) {
  for (const auto& [id, listener] : shell.listeners) {
    if (listener.view != view || listener.event != event) continue;
    // The page hands an event to all its listeners of it: one script each view.
    run_in_page(shell, view, event_script_text(event, payload_json), PageScript::other);
    return;
  }
}

}  // namespace

void on_window_moved(void* context, std::uint64_t view, const char*, int x, int y) {
  auto& shell = *static_cast<ModuleShell*>(context);
  raise_on_view(shell, view, "window-moved", json_text(Json{{"x", x}, {"y", y}}));
}

void on_module_event(void* context, std::uint64_t view, const char* event,
                     const char* payload_json) {
  auto& shell = *static_cast<ModuleShell*>(context);
  if (event == nullptr || !shell.views.count(view)) return;
  raise_on_view(shell, view, event, payload_json != nullptr ? payload_json : "null");
}

void deliver_event(ModuleShell& shell, const std::string& label, const std::string& event,
                   const Json& payload) {
  std::string script;
  std::set<std::uint64_t> reached;
  for (const auto& [id, listener] : shell.listeners) {
    if (listener.event != event) continue;
    auto view = shell.views.find(listener.view);
    if (view == shell.views.end() || (!label.empty() && view->second != label)) continue;
    // The page hands an event to all its listeners of it: one script each view.
    if (!reached.insert(listener.view).second) continue;
    if (script.empty()) script = event_script(event, payload);
    run_in_page(shell, listener.view, script, PageScript::other);
  }
}

}  // namespace tovri
