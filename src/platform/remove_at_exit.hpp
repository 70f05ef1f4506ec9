#pragma once
// A file the process publishes while it runs and takes back when it ends.
#include <filesystem>
#include <string_view>

namespace tovri {

// Removes `file` when the process ends: a normal exit, or SIGTERM, SIGINT or SIGHUP while nobody
// else handles them (the signal then takes its default course). Only while it is still the file
// this process wrote: the same file (device and inode) with the same `bytes`, so a file another
// process has put there since is kept. One file at a time: a later call replaces the earlier.
void remove_file_at_exit(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tovri
