/*
 * Checks the command name, gets the process's one updater and runs the command on a detached
 * worker thread that calls `answer` with its outcome. The updater is built from `settings` on the
 * first call that succeeds and is shared by pointer with each thread. This lets it outlive the
 * caller and keeps a check's offer for a later download or install. Once built, later calls ignore
 * their `settings`.
 */
#include "shell/gtk/updater_facility.hpp"

#include <memory>
#include <mutex>
#include <thread>

#include "shell/updater/updater.hpp"

namespace tovri::gtk {

namespace {

// One updater for the process: a check's offer is what a later download takes.
std::shared_ptr<Updater> updater_for(const nlohmann::json& settings, std::string& error) {
  // The mutex makes concurrent first calls build a single updater. A failed build leaves `updater`
  // empty, so the next call tries again with its own settings.
  static std::mutex mutex;
  static std::shared_ptr<Updater> updater;
  std::lock_guard lock(mutex);
  if (updater) return updater;
  UpdaterSettings s;
  try {
    // `at` throws for a missing key and `get` for a wrong type; both are json exceptions, so any
    // gap gives the one error text below.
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

}  // namespace

void run_updater_command(const std::string& command, const nlohmann::json& settings,
                         std::function<void(bool, std::string)> answer,
                         std::function<void(std::uint64_t, std::uint64_t)> progress) {
  // An unknown command is answered on the caller's thread, before any updater is made.
  if (command != "check" && command != "download" && command != "install" && command != "download_and_install") {
    answer(false, "command plugin:updater|" + command + " not found");
    return;
  }
  std::string error;
  auto updater = updater_for(settings, error);
  if (!updater) {
    answer(false, error);
    return;
  }
  // The lambda holds its own copies of the shared pointer, the command and the callbacks, so it
  // needs nothing of the caller's once detached.
  std::thread([updater, command, answer = std::move(answer), progress = std::move(progress)] {
    if (command == "check") {
      auto result = updater->check();
      if (auto* text = std::get_if<std::string>(&result)) return answer(false, *text);
      const auto& offered = std::get<std::optional<OfferedUpdate>>(result);
      return answer(true, offered ? record_json(*offered).dump() : "null");
    }
    std::optional<std::string> problem;
    // At most one of these matches, since the command was checked above.
    if (command == "download") problem = updater->download(progress);
    if (command == "install") problem = updater->install();
    if (command == "download_and_install") problem = updater->download_and_install(progress);
    if (problem) return answer(false, *problem);
    answer(true, "null");
  }).detach();
}

}  // namespace tovri::gtk
