#include "platform/environment_write.hpp"

#include <cstdlib>
#include <string>

namespace tovri {

bool set_env_var(const char* name, std::string_view value) {
  return ::setenv(name, std::string(value).c_str(), 1) == 0;
}

}  // namespace tovri
