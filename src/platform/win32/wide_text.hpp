#pragma once
// Conversions between the UTF-16 of the Windows API and the UTF-8 used everywhere else.
#include <string>
#include <string_view>

namespace tovri {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace tovri
