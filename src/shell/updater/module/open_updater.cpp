// The updater module's entry (see updater_module.hpp).
#include <cstdint>
#include <utility>

#include "shell/updater/updater.hpp"
#include "shell/updater/updater_module.hpp"

namespace tovri {
namespace {

// Adapts Updater to the UpdaterCommands interface, passing empty progress callbacks, so no
// progress is reported.
class ModuleUpdater final : public UpdaterCommands {
 public:
  explicit ModuleUpdater(UpdaterSettings settings) : updater_(std::move(settings)) {}
  ManifestAnswer check() override { return updater_.check(); }
  Status download() override { return updater_.download({}); }
  Status install() override { return updater_.install(); }
  Status download_and_install() override { return updater_.download_and_install({}); }

 private:
  Updater updater_;
};

}  // namespace
}  // namespace tovri

// Reads the same five settings keys as updater_for and returns a new heap object for the caller to
// own. When a key is missing or mistyped it returns nullptr and sets `error`. Unlike updater_for,
// each call creates a separate Updater.
extern "C" [[gnu::visibility("default")]] tovri::UpdaterCommands* tovri_open_updater(
    const nlohmann::json& settings, std::string& error) {
  tovri::UpdaterSettings s;
  try {
    for (const auto& endpoint : settings.at("endpoints"))
      s.endpoints.push_back(endpoint.get<std::string>());
    s.pubkey = settings.at("pubkey").get<std::string>();
    s.current_version = settings.at("version").get<std::string>();
    s.exe = settings.at("exe").get<std::string>();
    s.process_id = settings.at("pid").get<std::uint32_t>();
  } catch (const nlohmann::json::exception&) {
    error = "the updater's settings are incomplete";
    return nullptr;
  }
  return new tovri::ModuleUpdater(std::move(s));
}
