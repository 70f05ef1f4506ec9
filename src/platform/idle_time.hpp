#pragma once
// How long the user has left the keyboard and mouse alone.
#include <cstdint>

namespace tovri {

// Seconds between two readings of a 32-bit millisecond counter: the input time and now. The
// difference is taken modulo 2^32, so it stays right across the counter's wrap.
double idle_seconds_between(std::uint32_t input_ms, std::uint32_t now_ms);

// Seconds since the last keyboard or mouse input on the user's desktop; 0 when unknown.
double idle_seconds();

}  // namespace tovri
