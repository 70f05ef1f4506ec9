#include "platform/idle_time.hpp"

#include "platform/linux/desktop_module.hpp"

namespace tovri {

double idle_seconds() {
  const auto* module = desktop_module();
  std::uint64_t ms = 0;
  if (module == nullptr || !module->idle_ms(&ms)) return 0;
  return static_cast<double>(ms) / 1000.0;
}

}  // namespace tovri
