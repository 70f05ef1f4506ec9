#include "platform/pointer_position.hpp"

#include <cstdint>

#include "platform/linux/desktop_module.hpp"

namespace tovri {

std::optional<std::pair<double, double>> pointer_position() {
  const auto* module = desktop_module();
  std::int32_t x = 0, y = 0;
  if (module == nullptr || !module->pointer_position(&x, &y)) return std::nullopt;
  return std::pair<double, double>(x, y);
}

}  // namespace tovri
