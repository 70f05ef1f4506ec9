#pragma once
// The installation a program runs from on Linux: the folder above the `bin/` that holds it, laid
// out as `cmake --install` makes it (bin/tovri, lib/tovri/, share/). An update replaces that
// folder as a whole, so it must hold nothing but this program: a system prefix such as /usr,
// shared with other programs, is no installation of its own.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tovri {

// The installation of the executable at `exe`, when it is one of its own: `exe` is
// <root>/bin/tovri, <root>/bin holds nothing else and <root>/lib, when present, only tovri/.
std::optional<std::filesystem::path> own_installation_of(const std::filesystem::path& exe);

// Whether an update can replace the installation of `exe`: it is one of its own, and a probe
// folder (".tovri-probe-" and the process id) can be made and removed both beside it (where the
// new one is unpacked and swapped in) and inside it (where the old one is removed).
bool installation_replaceable_at(const std::filesystem::path& exe, std::uint32_t process_id);

}  // namespace tovri
