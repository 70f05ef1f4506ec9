#include "platform/linux/desktop_module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/folders.hpp"

namespace tovri {

namespace {

const tovri_desktop_module* load_desktop_module() {
  const auto exe = current_exe_path();
  if (exe.empty()) return nullptr;
  const auto folder = exe.parent_path();
  for (const auto& candidate : {folder / TOVRI_DESKTOP_MODULE_FILE,
                                folder / ".." / "lib" / "tovri" / TOVRI_DESKTOP_MODULE_FILE}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    // Kept loaded for the life of the process: its threads may be inside it at exit.
    void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) continue;
    auto entry = reinterpret_cast<tovri_desktop_module_entry_fn>(dlsym(library, TOVRI_DESKTOP_MODULE_ENTRY));
    const tovri_desktop_module* module = entry ? entry() : nullptr;
    if (module != nullptr && module->abi_version == TOVRI_DESKTOP_ABI_VERSION) return module;
  }
  return nullptr;
}

}  // namespace

const tovri_desktop_module* desktop_module() {
  static const tovri_desktop_module* const module = load_desktop_module();
  return module;
}

}  // namespace tovri
