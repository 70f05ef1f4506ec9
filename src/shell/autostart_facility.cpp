/*
 * Maps the autostart command names to handlers that act on the running executable. Each handler
 * names and identifies it from the shell's config and answers the page's call.
 */
#include "shell/autostart_facility.hpp"

#include "platform/autostart.hpp"
#include "platform/folders.hpp"

namespace tovri {

namespace {

AutostartTarget target(const FacilityCall& c) {
  const ShellConfig& config = c.shell.setup.config;
  return {config.identifier, config.product_name, current_exe_path()};
}

// A set result holds the error text and rejects the call; an empty one resolves it with null.
void answer(const FacilityCall& c, const AutostartResult& error) {
  error ? c.call.reject(*error) : c.call.resolve(nullptr);
}

void enable(const FacilityCall& c) { answer(c, enable_autostart(target(c))); }
void disable(const FacilityCall& c) { answer(c, disable_autostart(target(c))); }
void is_enabled(const FacilityCall& c) { c.call.resolve(autostart_enabled(target(c))); }

}  // namespace

const std::map<std::string_view, FacilityHandler>& autostart_facility() {
  static const std::map<std::string_view, FacilityHandler> commands{
      {"enable", enable},
      {"disable", disable},
      {"is_enabled", is_enabled},
  };
  return commands;
}

}  // namespace tovri
