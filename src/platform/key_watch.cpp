#include "platform/key_watch.hpp"

namespace tovri {

KeyMessage key_message_kind(std::uint32_t message) {
  switch (message) {
    case 0x100:  // WM_KEYDOWN
    case 0x104:  // WM_SYSKEYDOWN
      return KeyMessage::down;
    case 0x101:  // WM_KEYUP
    case 0x105:  // WM_SYSKEYUP
      return KeyMessage::up;
    default: return KeyMessage::other;
  }
}

}  // namespace tovri
