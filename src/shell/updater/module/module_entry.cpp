// The updater's module: its commands on threads of their own, one updater for the process (the
// offer of a check is what a later download takes).
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "shell/updater/updater.hpp"
#include "shell/updater_module_abi.h"

namespace tovri {

namespace {

// Builds the process's one Updater on the first successful call and returns it to every later
// caller, whatever settings those callers pass. A failed parse leaves nothing cached, so the next
// call tries again. Bad JSON, such as an empty string, throws a parse error, which is caught like
// the missing-field errors below.
std::shared_ptr<Updater> updater_for(const char* settings_json, std::string& error) {
  static std::mutex mutex;
  static std::shared_ptr<Updater> updater;
  std::lock_guard lock(mutex);
  if (updater) return updater;
  UpdaterSettings s;
  try {
    const auto settings = nlohmann::json::parse(settings_json);
    // at() throws when a key is missing and get() throws when a type is wrong. Both are json
    // exceptions and end in the error below.
    for (const auto& endpoint : settings.at("endpoints")) s.endpoints.push_back(endpoint.get<std::string>());
    s.pubkey = settings.at("pubkey").get<std::string>();
    s.current_version = settings.at("version").get<std::string>();
    s.exe = settings.at("exe").get<std::string>();
    s.process_id = settings.at("pid").get<std::uint32_t>();
  } catch (const nlohmann::json::exception&) {
    error = "the updater's settings are incomplete";
    return nullptr;
  }
  updater = std::make_shared<Updater>(std::move(s));
  return updater;
}

nlohmann::json record_json(const OfferedUpdate& update) {
  return {{"version", update.version}, {"currentVersion", update.current_version},
          {"date", update.date},       {"body", update.notes}};
}

// An unknown command or bad settings is reported through `done` on the caller's thread before
// returning. Any other command reports later from its own detached thread, with 0 for failure and
// 1 for success.
void run(const char* command_text, const char* settings_json, tovri_updater_done_fn done,
         tovri_updater_progress_fn progress, void* data) {
  // A null command becomes an empty one and is answered as not found.
  const std::string command = command_text ? command_text : "";
  if (command != "check" && command != "download" && command != "install" && command != "download_and_install") {
    done(data, 0, ("command plugin:updater|" + command + " not found").c_str());
    return;
  }
  std::string error;
  auto updater = updater_for(settings_json ? settings_json : "", error);
  if (!updater) {
    done(data, 0, error.c_str());
    return;
  }
  // The thread holds a shared_ptr to the Updater, so it can outlive this call. `data` is passed
  // back untouched to both callbacks.
  std::thread([updater, command, done, progress, data] {
    auto report = [progress, data](std::uint64_t now, std::uint64_t total) {
      if (progress) progress(data, now, total);
    };
    if (command == "check") {
      auto result = updater->check();
      // The check returns either an error text or an optional offer. "null" on success means that
      // no update is offered.
      if (auto* text = std::get_if<std::string>(&result)) return done(data, 0, text->c_str());
      const auto& offered = std::get<std::optional<OfferedUpdate>>(result);
      // record_json uses the fields "version", "currentVersion", "date" and "body".
      const std::string json = offered ? record_json(*offered).dump() : "null";
      return done(data, 1, json.c_str());
    }
    // At most one of these branches matches, since the command was checked against the four names
    // above.
    std::optional<std::string> problem;
    if (command == "download") problem = updater->download(report);
    if (command == "install") problem = updater->install();
    if (command == "download_and_install") problem = updater->download_and_install(report);
    if (problem) return done(data, 0, problem->c_str());
    done(data, 1, "null");
  }).detach();
}

// The table handed to the host: the ABI version and the single entry point `run`.
const tovri_updater_module kModule{TOVRI_UPDATER_ABI_VERSION, run};

}  // namespace

}  // namespace tovri

extern "C" __attribute__((visibility("default"))) const tovri_updater_module* tovri_updater_module_v1() {
  return &tovri::kModule;
}
