#pragma once
#include <filesystem>
#include <string>

namespace tovri {

// The path as UTF-8 text; what cannot be represented (bytes that are not UTF-8 on Linux, lone
// surrogates on Windows) becomes U+FFFD. Never throws.
std::string path_to_utf8_lossy(const std::filesystem::path& path);

}  // namespace tovri
