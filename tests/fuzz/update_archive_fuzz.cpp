// The update archive unpacker: any bytes (gzip or not) unpack below the staging folder or are
// refused, and nothing lands outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "shell/updater/update_archive.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path scratch = [] {
    std::string pattern = (fs::temp_directory_path() / "tovri-fuzz-archive-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  const auto archive = scratch / "a.tar.gz";
  const auto into = scratch / "into" / "tovri";
  std::error_code ec;
  fs::remove_all(scratch / "into", ec);
  fs::create_directories(into);
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)tovri::unpack_update_archive(archive, into);
  // Only the staging folder's own entry may be beside the archive.
  for (const auto& entry : fs::directory_iterator(scratch)) {
    const auto name = entry.path().filename();
    if (name != "a.tar.gz" && name != "into") std::abort();
  }
  for (const auto& entry : fs::directory_iterator(scratch / "into")) {
    if (entry.path().filename() != "tovri") std::abort();
  }
  return 0;
}
