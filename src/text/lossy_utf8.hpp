#pragma once
#include <string>
#include <string_view>

namespace tovri {

// The bytes as UTF-8 text, each maximal ill-formed part replaced by one U+FFFD (as the Unicode
// standard recommends); valid text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tovri
