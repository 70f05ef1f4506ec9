#pragma once
// Launch at login: the system starts this program, with no arguments, when the user logs in.
// Linux: the XDG autostart entry <identifier>.desktop; Windows: the per-user Run value named after
// the product.
#include <filesystem>
#include <string>

#include "text/result.hpp"

namespace tovri {

struct AutostartTarget {
  std::string identifier;    // names the Linux entry file and its icon
  std::string product_name;  // the Windows value's name; the entry's name without `entry_name`
  std::filesystem::path program;
  std::string entry_name = {};  // the Linux entry's name, in the language the user reads
};

// Success, or the error text for the user.
Status enable_autostart(const AutostartTarget& target);

// Removes only this program's own entry; a missing one is success.
Status disable_autostart(const AutostartTarget& target);

// The entry exists, names this program and is not switched off.
bool autostart_enabled(const AutostartTarget& target);

}  // namespace tovri
