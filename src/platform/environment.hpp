#pragma once
#include <optional>
#include <string>

namespace tovri {

// The variable's value as UTF-8, or nothing when it is not set (an empty value is set).
std::optional<std::string> env_var(const char* name);

}  // namespace tovri
