/*
 * Sets a variable of this process's environment, with name and value widened from UTF-8; false
 * when the system refuses.
 */
#include "platform/environment_write.hpp"

#include <windows.h>

#include "platform/win32/wide_text.hpp"

namespace tovri {

bool set_env_var(const char* name, std::string_view value) {
  return SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str()) != 0;
}

}  // namespace tovri
