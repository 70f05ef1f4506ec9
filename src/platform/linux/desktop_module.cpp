#include "platform/linux/desktop_module.hpp"

#include "platform/linux/runtime_module.hpp"

namespace tovri {

const tovri_desktop_module* desktop_module() {
  static const tovri_desktop_module* const module =
      load_runtime_module<tovri_desktop_module>(
          TOVRI_DESKTOP_MODULE_FILE, TOVRI_DESKTOP_MODULE_ENTRY, TOVRI_DESKTOP_ABI_VERSION)
          .table;
  return module;
}

}  // namespace tovri
