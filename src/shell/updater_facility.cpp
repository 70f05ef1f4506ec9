/*
 * Runs an updater command through a module loaded at runtime on first use and gives the result to
 * a callback. updater_module loads once per process under a static mutex. run_updater_command adds
 * the version, executable path and process id to the settings and hands the module a heap copy of
 * the callback.
 */
#include "shell/updater_facility.hpp"

#include <mutex>

#include "platform/linux/runtime_module.hpp"
#include "platform/process_id.hpp"
#include "platform/process_restart.hpp"
#include "shell/updater_module_abi.h"

namespace tovri {

namespace {

const tovri_updater_module* updater_module(std::string& why) {
  static std::mutex mutex;
  static LoadedModule<tovri_updater_module> loaded;
  // A failed load is not retried; each later call reports the same reason.
  static bool tried = false;
  std::lock_guard lock(mutex);
  if (!tried) {
    tried = true;
    loaded = load_runtime_module<tovri_updater_module>(TOVRI_UPDATER_MODULE_FILE, TOVRI_UPDATER_MODULE_ENTRY,
                                                      TOVRI_UPDATER_ABI_VERSION);
  }
  if (loaded.table) return loaded.table;
  switch (loaded.problem) {
    case ModuleProblem::missing: why = "the updater's module " TOVRI_UPDATER_MODULE_FILE " is missing"; break;
    case ModuleProblem::unloadable: why = "the updater's module cannot be loaded: " + loaded.why; break;
    default: why = "the updater's module is of another version"; break;
  }
  return nullptr;
}

}  // namespace

void run_updater_command(const std::string& command, const Json& settings, const std::string& version,
                         std::function<void(bool, std::string)> answer) {
  std::string why;
  const tovri_updater_module* module = updater_module(why);
  if (!module) return answer(false, why);
  // Settings that are not an object are replaced by an empty one, so the fields below can be set.
  Json full = settings.is_object() ? settings : Json::object();
  full["version"] = version;
  full["exe"] = start_exe_path().string();
  full["pid"] = current_process_id();
  const std::string text = full.dump();
  // The callback must outlive this call. The function passed to run calls it and then deletes it,
  // so it owns the copy from here on.
  auto* data = new std::function<void(bool, std::string)>(std::move(answer));
  module->run(
      command.c_str(), text.c_str(),
      [](void* data, int ok, const char* result) {
        auto* done = static_cast<std::function<void(bool, std::string)>*>(data);
        (*done)(ok != 0, result ? result : "");
        delete done;
      },
      nullptr, data);
}

}  // namespace tovri
