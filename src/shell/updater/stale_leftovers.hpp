#pragma once
// What an update killed halfway leaves beside the installation (its download, its staging folder,
// a probe folder) is named after the process that made it. Those of processes that no longer run
// are removed before the next update, so no later run keeps them. Linux.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tovri {

// The process id in a leftover's name (".tovri-download-<id>.tar.gz", ".tovri-staging-<id>",
// ".tovri-old-<id>", ".tovri-probe-<id>"), nothing for any other name.
std::optional<std::uint32_t> leftover_owner(std::string_view name);

// Removes the leftovers in `folder` of processes that no longer run, other than `own_process`.
void remove_stale_leftovers(const std::filesystem::path& folder, std::uint32_t own_process);

}  // namespace tovri
