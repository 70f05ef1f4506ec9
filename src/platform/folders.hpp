#pragma once
// Where the operating system keeps the user's folders and this program.
#include <filesystem>

namespace tovri {

// The user's roaming application-data folder (Linux: $XDG_DATA_HOME, else ~/.local/share);
// empty when it cannot be had.
std::filesystem::path roaming_data_dir();

// The user's profile folder (Linux: $HOME, else the password database); empty when unknown.
std::filesystem::path profile_dir();

// The system's temporary folder.
std::filesystem::path temp_dir();

// The running executable; empty when it cannot be learned.
std::filesystem::path current_exe_path();

}  // namespace tovri
