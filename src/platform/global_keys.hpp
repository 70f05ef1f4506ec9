#pragma once
// System-wide key combinations the desktop reports to this program alone (global shortcuts).
#include <cstdint>
#include <string>

namespace tovri {

inline constexpr std::uint32_t GLOBAL_KEY_SHIFT = 1;
inline constexpr std::uint32_t GLOBAL_KEY_CONTROL = 2;
inline constexpr std::uint32_t GLOBAL_KEY_ALT = 4;
inline constexpr std::uint32_t GLOBAL_KEY_SUPER = 8;

enum class GlobalKeyGrab { grabbed, taken, no_key, no_desktop };

struct GlobalKeyResult {
  GlobalKeyGrab status = GlobalKeyGrab::no_desktop;
  int id = 0;  // when grabbed
};

// Called on a thread of the desktop connection when a grabbed key goes down (once while held) or
// up; must return at once. One handler serves every grab of the process.
using GlobalKeyHandler = void (*)(int id, bool pressed);

// Grabs `key` (an X keysym name: "p", "F5", "space") with the modifier bits.
GlobalKeyResult grab_global_key(std::uint32_t modifiers, const std::string& key,
                                GlobalKeyHandler on_key);
void ungrab_global_keys();

}  // namespace tovri
