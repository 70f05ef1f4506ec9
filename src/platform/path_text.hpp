#pragma once
// Paths as UTF-8 text, the same on every platform (std::filesystem would use the ANSI code page
// on Windows for plain char strings).
#include <filesystem>
#include <string>
#include <string_view>

namespace tovri {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
  auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace tovri
