// The windows the host asks for: their specs as the module takes them, built on the loop thread.
#include "shell/module/module_windows.hpp"

namespace tovri {

namespace {

// Keys use the module's snake_case names. Optional fields are left out when unset. The position is
// sent only when both x and y are set, so a lone x or y is dropped.
Json spec_json(const WindowSpec& spec, const std::string& bridge) {
  Json out{{"label", spec.label},
           {"url", app_page_url(spec.url)},
           {"title", spec.title},
           {"width", spec.width},
           {"height", spec.height},
           {"center", spec.center},
           {"resizable", spec.resizable},
           {"maximizable", spec.maximizable},
           {"minimizable", spec.minimizable},
           {"closable", spec.closable},
           {"focusable", spec.focusable},
           {"visible", spec.visible},
           {"transparent", spec.transparent},
           {"decorations", spec.decorations},
           {"always_on_top", spec.always_on_top},
           {"skip_taskbar", spec.skip_taskbar},
           {"focus", spec.focus},
           {"visible_on_all_workspaces", spec.visible_on_all_workspaces},
           {"bridge_script", bridge}};
  if (spec.x && spec.y) {
    out["x"] = *spec.x;
    out["y"] = *spec.y;
  }
  if (spec.min_width) out["min_width"] = *spec.min_width;
  if (spec.min_height) out["min_height"] = *spec.min_height;
  if (spec.max_width) out["max_width"] = *spec.max_width;
  if (spec.max_height) out["max_height"] = *spec.max_height;
  return out;
}

}  // namespace

bool label_exists(const ModuleShell& shell, const std::string& label) {
  for (const auto& [view, name] : shell.views) {
    if (name == label) return true;
  }
  return false;
}

Status build_on_loop(ModuleShell& shell, const WindowSpec& spec) {
  // Labels are unique among open views. Since `on_closed` erases a closed view, its label can then
  // be built again.
  if (label_exists(shell, spec.label)) {
    return Error{"a window with the label `" + spec.label + "` already exists"};
  }
  const auto& asset_of = shell.setup.config.asset;
  // The bridge script carries the window's label and the shell token. Page posts are later parsed
  // against that same token.
  const auto bridge = asset_of ? asset_of(PAGE_BRIDGE_ASSET) : std::nullopt;
  if (!bridge) return Error{"the page build holds no page bridge"};
  char* error = nullptr;
  const std::string text =
      json_text(spec_json(spec, page_bridge_script(bridge->bytes, spec.label, shell.token)));
  const std::uint64_t view = shell.module->build_window(shell.handle, text.c_str(), &error);
  // A returned id of 0 means failure. The error text is copied and then freed.
  if (view == 0) return Error{take_text(shell, error)};
  // The view is recorded only once the window is built. It maps the web view id to the window's
  // label.
  shell.views[view] = spec.label;
  return {};
}

std::string take_text(ModuleShell& shell, char* text) {
  // A null text gives an empty string. `free_text` is called only for non-null text.
  std::string out = text ? text : "";
  if (text) shell.module->free_text(text);
  return out;
}

}  // namespace tovri
