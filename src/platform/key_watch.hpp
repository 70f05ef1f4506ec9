#pragma once
// Key presses anywhere on the desktop, without grabbing the keyboard. Only that a key went down
// or up, and its code, ever reach the program; never what the key types.
#include <cstdint>

namespace tovri {

enum class KeyMessage { down, up, other };

// The kind of a Windows keyboard message: WM_KEYDOWN and WM_SYSKEYDOWN (Alt combinations) go
// down, WM_KEYUP and WM_SYSKEYUP go up.
KeyMessage key_message_kind(std::uint32_t message);

// Called on the watching thread for every key message; must return at once.
using KeyCallback = void (*)(KeyMessage message, std::uint32_t code);

// Watches the keyboard on the calling thread and calls `on_key` for every message, for as long as
// the desktop lets it. Gives false when watching could not start (no desktop connection, no way
// to see raw key events); otherwise it returns only when the desktop connection is lost.
// One watcher per process.
bool watch_keys(KeyCallback on_key);

}  // namespace tovri
