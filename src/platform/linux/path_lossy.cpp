#include "platform/path_lossy.hpp"

#include "text/lossy_utf8.hpp"

namespace tovri {

std::string path_to_utf8_lossy(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

}  // namespace tovri
