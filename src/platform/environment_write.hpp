#pragma once
#include <string_view>

namespace tovri {

// Sets the variable for this process (UTF-8 value); returns false on failure.
bool set_env_var(const char* name, std::string_view value);

}  // namespace tovri
