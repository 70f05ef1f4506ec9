#pragma once
// The program's one identity on this machine: names its data folder and its single-instance
// socket, so every layer that finds either must agree on it.

namespace tovri {

inline constexpr const char* BUNDLE_IDENTIFIER = "com.vandelcraftery.tovri";

}  // namespace tovri
