#pragma once
// Files that hold secrets: readable by their owner only where the system has such rights.
#include <filesystem>
#include <string_view>

namespace tovri {

// Creates the folder and its missing parents; the folder itself is made owner-only (0700).
// Returns false on failure.
bool create_private_dir(const std::filesystem::path& dir);

// Creates or truncates the file, owner-only (0600), and writes `bytes` in one piece.
bool write_private_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tovri
