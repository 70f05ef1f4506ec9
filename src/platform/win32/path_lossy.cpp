#include "platform/path_lossy.hpp"

#include "platform/win32/wide_text.hpp"

namespace tovri {

// WideCharToMultiByte without WC_ERR_INVALID_CHARS writes U+FFFD for a lone surrogate.
std::string path_to_utf8_lossy(const std::filesystem::path& path) { return narrow(path.native()); }

}  // namespace tovri
