#include "platform/front_windows.hpp"

#include <cstdlib>

#include "platform/linux/desktop_module.hpp"
#include "platform/process_id.hpp"
#include "platform/window_scale.hpp"

namespace tovri {

namespace {

struct Collecting {
  std::vector<FrontWindowRect> list;
  double scale = 1;
};

// Called from the module's C code: nothing may be thrown through it.
int visit(void* context, const tovri_desktop_window* window) noexcept try {
  auto& collecting = *static_cast<Collecting*>(context);
  WindowFacts facts;
  facts.kind = WindowKind{window->visible != 0, window->minimised != 0, window->tool != 0,
                          window->own_process != 0};
  if (window->has_bounds)
    facts.bounds = PixelRect{window->left, window->top, window->right, window->bottom};
  facts.scale = collecting.scale;
  return collect_front_window(collecting.list, facts) == Enumeration::go_on ? 1 : 0;
} catch (...) {
  return 0;
}

}  // namespace

std::vector<FrontWindowRect> front_windows() {
  return front_windows_excluding(current_process_id());
}

std::vector<FrontWindowRect> front_windows_excluding(std::uint32_t process_id) {
  const auto* module = desktop_module();
  if (module == nullptr) return {};
  Collecting collecting;
  // X11 has one scale for every monitor: the one GTK gives the pet's own windows.
  collecting.scale = window_scale_setting(std::getenv("GDK_SCALE"));
  module->front_windows(process_id, visit, &collecting);
  return std::move(collecting.list);
}

}  // namespace tovri
