#include "platform/idle_time.hpp"

namespace tovri {

double idle_seconds_between(std::uint32_t input_ms, std::uint32_t now_ms) {
  const std::uint32_t elapsed = now_ms - input_ms;  // unsigned: wraps, never negative
  return static_cast<double>(elapsed) / 1000.0;
}

}  // namespace tovri
