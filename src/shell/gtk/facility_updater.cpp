// The updater facility's handlers: check the manifest, download the offered archive and check its
// signature, install it by swapping the installation. Each command runs on a thread of its own
// and answers from there; one updater for the process, so a download takes the last check's offer.
// The updater's module (and the network and crypto libraries with it) loads at the first command.
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/gtk/facility.hpp"
#include "shell/descriptors/updater.hpp"
#include "shell/updater/updater_module.hpp"
#include "text/result.hpp"

namespace tovri::gtk {

namespace {

Result<OpenUpdaterFn> load_updater_module() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&load_updater_module), &self) == 0 ||
      self.dli_fname == nullptr) {
    return Error{"the updater module cannot be found"};
  }
  const auto path = std::filesystem::path(self.dli_fname).parent_path() / UPDATER_MODULE_FILE;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = module ? dlsym(module, OPEN_UPDATER_ENTRY) : nullptr;
  if (entry == nullptr) {
    const char* why = dlerror();
    return Error{std::string("the updater module (") + UPDATER_MODULE_FILE +
                 ") cannot be loaded: " + (why ? why : "?")};
  }
  return reinterpret_cast<OpenUpdaterFn>(entry);
}

Result<std::shared_ptr<UpdaterCommands>> updater_of(const Json& settings) {
  static std::mutex mutex;
  static std::shared_ptr<UpdaterCommands> updater;
  std::lock_guard lock(mutex);
  if (updater) return updater;
  static const Result<OpenUpdaterFn> OPEN = load_updater_module();
  if (!OPEN) return OPEN.failure();
  std::string error;
  updater.reset((*OPEN)(settings, error));
  if (!updater) return Error{error.empty() ? "the updater cannot be opened" : error};
  return updater;
}

Json record_json(const OfferedUpdate& update) {
  return {{"version", update.version},
          {"currentVersion", update.current_version},
          {"date", update.date},
          {"body", update.notes}};
}

// Runs `work` off the loop thread with the call's reply; the module loads there too.
template <typename Work>
void off_loop(const FacilityCall& call, Work work) {
  FacilityReply reply = call.reply;
  std::thread([settings = call.shell.updater_settings, reply, work] {
    auto updater = updater_of(settings);
    if (!updater) return reply.error(updater.error());
    work(**updater, reply);
  }).detach();
}

void answer(const FacilityReply& reply, const Status& done) {
  if (!done) return reply.error(done.error());
  reply.ok(Json(nullptr));
}

void check(const FacilityCall& call) {
  off_loop(call, [](UpdaterCommands& updater, const FacilityReply& reply) {
    auto result = updater.check();
    if (!result) return reply.error(result.error());
    const auto& offered = *result;
    reply.ok(offered ? record_json(*offered) : Json(nullptr));
  });
}

void download(const FacilityCall& call) {
  off_loop(call, [](UpdaterCommands& updater, const FacilityReply& reply) {
    answer(reply, updater.download());
  });
}

void install(const FacilityCall& call) {
  off_loop(call, [](UpdaterCommands& updater, const FacilityReply& reply) {
    answer(reply, updater.install());
  });
}

void download_and_install(const FacilityCall& call) {
  off_loop(call, [](UpdaterCommands& updater, const FacilityReply& reply) {
    answer(reply, updater.download_and_install());
  });
}

const ModuleFacilityHandlers UPDATER_HANDLERS{UPDATER_FACILITY,
                                              {{"check", check},
                                               {"download", download},
                                               {"install", install},
                                               {"download_and_install", download_and_install}}};

}  // namespace

}  // namespace tovri::gtk
