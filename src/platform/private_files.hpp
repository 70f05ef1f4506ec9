#pragma once
// Files that hold secrets: readable by their owner only where the system has such rights.
#include <filesystem>
#include <string_view>
#include <vector>

namespace tovri {

enum class PrivateDir {
  ready,        // exists, ours, owner-only
  failed,       // could not be made or opened
  other_owner,  // belongs to another user: nothing of ours goes in it
};

// Creates the folder and its missing parents. The folder itself, new or found, must be ours and
// is made owner-only (0700); one that belongs to another user is left as it is.
PrivateDir make_private_dir(const std::filesystem::path& dir);

// The entries directly in the folder that are not the running user's own: another user's
// (a link or folder included), or a file others may write. Someone put them there while the
// folder was open to others (Linux; none on Windows, whose profile rights keep others out).
std::vector<std::filesystem::path> foreign_entries(const std::filesystem::path& dir);

// make_private_dir gave `ready`.
bool create_private_dir(const std::filesystem::path& dir);

// A write that must survive a crash of the system, or one of a cache, whose loss only costs the
// work of making it again (and so is not waited on).
enum class Durability { durable, cache };

// Writes `bytes` as the file's whole content, owner-only (0600), through a temporary file beside
// it that is renamed over it. Neither follows a link planted at its name: a stale temporary file
// is removed first and the new one must be created afresh.
bool write_private_file(const std::filesystem::path& file, std::string_view bytes,
                        Durability durability = Durability::durable);

}  // namespace tovri
