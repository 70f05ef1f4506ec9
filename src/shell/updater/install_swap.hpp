#pragma once
// Installing a verified update archive: unpacked into a staging folder beside the installation,
// then swapped in by one rename, so that the installation's folder always holds either the old
// or the new installation whole. Linux.
#include <cstdint>
#include <filesystem>
#include <string>

#include "text/result.hpp"

namespace tovri {

// Replaces the installation at `root` by the archive's. On failure the staging files are removed,
// `root` is as it was, and the reason is given.
Status install_update_archive(const std::filesystem::path& archive,
                              const std::filesystem::path& root, std::uint32_t process_id);

}  // namespace tovri
