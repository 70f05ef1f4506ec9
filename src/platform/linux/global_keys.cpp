#include "platform/global_keys.hpp"

#include <atomic>

#include "platform/linux/desktop_module.hpp"

namespace tovri {

namespace {

std::atomic<GlobalKeyHandler> HANDLER{nullptr};

void on_hotkey(int id, int pressed) {
  if (GlobalKeyHandler handler = HANDLER.load(std::memory_order_acquire)) handler(id, pressed != 0);
}

}  // namespace

GlobalKeyResult grab_global_key(std::uint32_t modifiers, const std::string& key,
                                GlobalKeyHandler on_key) {
  const auto* module = desktop_module();
  if (module == nullptr) return {};
  HANDLER.store(on_key, std::memory_order_release);
  static_assert(GLOBAL_KEY_SHIFT == TOVRI_HOTKEY_SHIFT &&
                GLOBAL_KEY_CONTROL == TOVRI_HOTKEY_CONTROL && GLOBAL_KEY_ALT == TOVRI_HOTKEY_ALT &&
                GLOBAL_KEY_SUPER == TOVRI_HOTKEY_SUPER);
  const int id = module->grab_hotkey(modifiers, key.c_str(), on_hotkey);
  if (id > 0) return {GlobalKeyGrab::grabbed, id};
  if (id == TOVRI_HOTKEY_TAKEN) return {GlobalKeyGrab::taken, 0};
  if (id == TOVRI_HOTKEY_NO_KEY) return {GlobalKeyGrab::no_key, 0};
  return {};
}

void ungrab_global_keys() {
  if (const auto* module = desktop_module()) module->ungrab_hotkeys();
}

}  // namespace tovri
