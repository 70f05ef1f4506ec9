#include "shell/autostart_facility.hpp"

#include "platform/autostart.hpp"
#include "platform/folders.hpp"

namespace tovri {

bool run_autostart(std::string_view command, const ShellConfig& config, const CommandCall& call) {
  const AutostartTarget target{config.identifier, config.product_name, current_exe_path()};
  if (command == "is_enabled") {
    call.resolve(autostart_enabled(target));
    return true;
  }
  if (command != "enable" && command != "disable") return false;
  const AutostartResult error = command == "enable" ? enable_autostart(target) : disable_autostart(target);
  if (error) {
    call.reject(*error);
  } else {
    call.resolve(nullptr);
  }
  return true;
}

}  // namespace tovri
