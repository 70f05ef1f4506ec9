#pragma once
// Starting the program anew after an update: the executable at the path it was started from (an
// update swaps the installation under that path) with the same arguments, in place of this process.
#include <filesystem>
#include <string>

namespace tovri {

// The executable's path as it was when the process started (the running file may since have
// been replaced and removed).
std::filesystem::path start_exe_path();

// Replaces this process by a new start of `exe` with this process's arguments; returns only when
// that fails, with the reason. Open files marked close-on-exec (every socket and store of the
// program) are closed by the start.
std::string restart_process(const std::filesystem::path& exe);

}  // namespace tovri
