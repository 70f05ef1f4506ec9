#include "platform/environment.hpp"

#include <cstdlib>

namespace tovri {

std::optional<std::string> env_var(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace tovri
