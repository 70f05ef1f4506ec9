#pragma once
// Whether an update can replace the running program's files in place.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tovri {

// The first of the path and its ancestors, from the path upwards, whose extension is exactly
// "app": the application bundle the program runs from; nothing outside any bundle.
std::optional<std::filesystem::path> app_bundle_of(const std::filesystem::path& exe);

// The sibling name a bundle is moved to while probing.
std::string probe_name(std::uint32_t process_id);

// For the program at `exe`: true outside a bundle (nothing is moved); inside one, whether the
// bundle can be renamed to its probe name and back.
bool app_replaceable_at(const std::filesystem::path& exe, std::uint32_t process_id);

// For the running program: the bundle rule above on Windows, the installation rule of
// platform/installation.hpp on Linux.
bool app_replaceable();

}  // namespace tovri
