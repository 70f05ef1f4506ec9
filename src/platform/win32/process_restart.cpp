#include "platform/process_restart.hpp"

#include "platform/folders.hpp"

namespace tovri {

std::filesystem::path start_exe_path() { return current_exe_path(); }

// Windows updates run their installer, which starts the program itself.
std::string restart_process(const std::filesystem::path&) {
  return "restarting is not built on Windows";
}

}  // namespace tovri
