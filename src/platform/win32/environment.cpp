#include "platform/environment.hpp"

#include <windows.h>

#include "platform/win32/wide_text.hpp"

namespace tovri {

std::optional<std::string> env_var(const char* name) {
  std::wstring wname = widen(name);
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    // Zero is both "missing" and "set to the empty text".
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return narrow(value);
}

}  // namespace tovri
