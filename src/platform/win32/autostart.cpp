/*
 * Turns starting at login on and off through a value under the current user's Run key in the
 * registry. The value is named after the product and holds the quoted program path.
 * enable_autostart writes it, disable_autostart deletes it and treats a missing key or value as
 * already done, and autostart_enabled reads it back and compares it with the program's path.
 * Registry failures become Error texts built from the system's message for the status code.
 */
#include "platform/autostart.hpp"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.hpp"

namespace tovri {

namespace {

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The system's text for the status, with trailing line breaks and full stops trimmed, between the
// caller's words and the number: "could not open the Run key: <message> (os error <code>)".
std::string error_text(const char* what, LSTATUS status) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring message = n != 0 && buf != nullptr ? std::wstring(buf, n) : std::wstring();
  if (buf != nullptr) LocalFree(buf);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
    message.pop_back();
  }
  return std::string(what) + ": " + narrow(message) + " (os error " + std::to_string(status) + ")";
}

// Quoted whole, so a path with spaces runs that program (Windows paths hold no quotes).
std::wstring run_command(const AutostartTarget& target) {
  return L"\"" + target.program.wstring() + L"\"";
}

}  // namespace

Status enable_autostart(const AutostartTarget& target) {
  // Without a path there is nothing to run, so nothing is written.
  if (target.program.empty()) return Error{"the program's own path is unknown"};
  HKEY key = nullptr;
  // Creates the Run key when it is missing, asking only for the right to set values.
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return Error{error_text("could not open the Run key", status)};
  const std::wstring command = run_command(target);
  // The byte count includes the terminating null of the command.
  status = RegSetValueExW(key, widen(target.product_name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return Error{error_text("could not write the Run value", status)};
  return {};
}

Status disable_autostart(const AutostartTarget& target) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, &key);
  // No Run key means no value to remove, so autostart is already off.
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS) return Error{error_text("could not open the Run key", status)};
  status = RegDeleteValueW(key, widen(target.product_name).c_str());
  RegCloseKey(key);
  // A value that was never there is success as well.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return Error{error_text("could not remove the Run value", status)};
  }
  return {};
}

bool autostart_enabled(const AutostartTarget& target) {
  const std::wstring name = widen(target.product_name);
  DWORD size = 0;
  // The first call only learns the size in bytes, the terminating null included; less than one
  // character is no usable value.
  if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t)) {
    return false;
  }
  // A buffer of that many characters, filled by the second call.
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                   &size) != ERROR_SUCCESS) {
    return false;
  }
  // Cuts at the first null, which drops the terminator that the size counted.
  value.resize(wcsnlen(value.c_str(), value.size()));
  // Strips the quotes that run_command adds, so the stored command compares with the bare program
  // path.
  if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
    value = value.substr(1, value.size() - 2);
  const std::wstring program = target.program.wstring();
  // File names compare without regard to case on Windows.
  return CompareStringOrdinal(value.c_str(), static_cast<int>(value.size()), program.c_str(),
                              static_cast<int>(program.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace tovri
