// The pages' capability: every facility command its descriptor grants to the pages, for the
// pet, play and settings windows.
#include "host/app_context.hpp"
#include "shell/descriptors/facility_registry.hpp"

namespace tovri {

PermissionTable page_permissions() {
  PermissionTable table;
  for (const auto* facility : facility_registry()) {
    for (const auto& command : facility->commands) {
      if (command.grant != Grant::pages) continue;
      table[facility_key(facility->name, command.name)].push_back(
          PermissionGrant{{"pet", "play", "settings"}});
    }
  }
  return table;
}

}  // namespace tovri
