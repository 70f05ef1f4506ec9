#pragma once
// The update archive (a .tar.gz whose members all lie in one folder `tovri/`) unpacked into a
// folder, with every member checked first: only plain files and folders, no absolute path, no
// "..", nothing outside `tovri/`, within size limits.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.hpp"

namespace tovri {

inline constexpr std::uint64_t MAX_UNPACKED_BYTES = 1024ull * 1024 * 1024;
inline constexpr std::size_t MAX_ARCHIVE_MEMBERS = 10000;

// The member's path inside the installation ("bin/tovri"), "" for the top folder itself, or
// nothing for a member that may not be unpacked.
std::optional<std::string> installation_member(std::string_view name);

// Unpacks the archive at `archive` into the existing empty folder `into`; on failure the reason,
// and `into` may then hold part of the archive.
Status unpack_update_archive(const std::filesystem::path& archive,
                             const std::filesystem::path& into);

}  // namespace tovri
