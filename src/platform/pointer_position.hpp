#pragma once
// Where the pointer is, cheap enough to ask 30 times a second from any thread.
#include <optional>
#include <utility>

namespace tovri {

// The pointer in physical pixels of the virtual screen; nothing when it cannot be had.
std::optional<std::pair<double, double>> pointer_position();

}  // namespace tovri
