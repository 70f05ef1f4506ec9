#include "platform/private_files.hpp"

#include <filesystem>
#include <string_view>

#include "platform/file_ops.hpp"

namespace tovri {

// The project's one atomic write: a fresh owner-only temporary file beside the target, flushed
// unless it is a cache's, then renamed over whatever stands at the name (a planted link included,
// never its target).
bool write_private_file(const std::filesystem::path& file, std::string_view bytes,
                        Durability durability) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  const bool flush = durability == Durability::durable;
  Status written = write_file_flushed(temp, bytes, true, flush);
  if (written) written = replace_file(temp, file, flush);
  if (!written) (void)remove_file(temp);
  return written.ok();
}

}  // namespace tovri
