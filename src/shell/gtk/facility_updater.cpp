// The updater facility: check the manifest, download the offered archive and check its
// signature, install it by swapping the installation. Each command runs on a thread of its own
// and answers from there; one updater for the process, so a download takes the last check's offer.
#include <memory>
#include <mutex>
#include <thread>

#include "shell/gtk/facility.hpp"
#include "shell/updater/updater.hpp"

namespace tovri::gtk {

namespace {

std::shared_ptr<Updater> updater_of(const GtkShell& shell, std::string& error) {
  static std::mutex mutex;
  static std::shared_ptr<Updater> updater;
  std::lock_guard lock(mutex);
  if (updater) return updater;
  const Json& settings = shell.updater_settings;
  UpdaterSettings s;
  try {
    for (const auto& endpoint : settings.at("endpoints"))
      s.endpoints.push_back(endpoint.get<std::string>());
    s.pubkey = settings.at("pubkey").get<std::string>();
    s.current_version = settings.at("version").get<std::string>();
    s.exe = settings.at("exe").get<std::string>();
    s.process_id = settings.at("pid").get<std::uint32_t>();
  } catch (const Json::exception&) {
    error = "the updater's settings are incomplete";
    return nullptr;
  }
  updater = std::make_shared<Updater>(std::move(s));
  return updater;
}

Json record_json(const OfferedUpdate& update) {
  return {{"version", update.version},
          {"currentVersion", update.current_version},
          {"date", update.date},
          {"body", update.notes}};
}

// Runs `work` off the loop thread with the call's reply.
template <typename Work>
void off_loop(const FacilityCall& call, Work work) {
  std::string error;
  auto updater = updater_of(call.shell, error);
  if (!updater) return call.reply.error(error);
  FacilityReply reply = call.reply;
  std::thread([updater, reply, work] { work(*updater, reply); }).detach();
}

void answer(const FacilityReply& reply, const std::optional<std::string>& problem) {
  if (problem) return reply.error(*problem);
  reply.ok(Json(nullptr));
}

void check(const FacilityCall& call) {
  off_loop(call, [](Updater& updater, const FacilityReply& reply) {
    auto result = updater.check();
    if (auto* text = std::get_if<std::string>(&result)) return reply.error(*text);
    const auto& offered = std::get<std::optional<OfferedUpdate>>(result);
    reply.ok(offered ? record_json(*offered) : Json(nullptr));
  });
}

void download(const FacilityCall& call) {
  off_loop(call, [](Updater& updater, const FacilityReply& reply) {
    answer(reply, updater.download({}));
  });
}

void install(const FacilityCall& call) {
  off_loop(call,
           [](Updater& updater, const FacilityReply& reply) { answer(reply, updater.install()); });
}

void download_and_install(const FacilityCall& call) {
  off_loop(call, [](Updater& updater, const FacilityReply& reply) {
    answer(reply, updater.download_and_install({}));
  });
}

}  // namespace

extern const FacilityCommands UPDATER_FACILITY;
const FacilityCommands UPDATER_FACILITY{
    {"check", check},
    {"download", download},
    {"install", install},
    {"download_and_install", download_and_install},
};

}  // namespace tovri::gtk
