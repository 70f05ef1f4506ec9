#pragma once
// The updater as a module of its own: libcurl, libsodium, zlib and the TLS libraries they bring
// load at the first update command instead of with the GTK module, before the pet's first paint.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/updater/update_manifest.hpp"

namespace tovri {

// The updater's commands as the module serves them (see Updater, which does the work).
class UpdaterCommands {
 public:
  virtual ~UpdaterCommands() = default;
  virtual ManifestAnswer check() = 0;
  virtual Status download() = 0;
  virtual Status install() = 0;
  virtual Status download_and_install() = 0;
};

// The module's one entry: an updater for the shell's updater settings ("endpoints", "pubkey",
// "version", "exe", "pid"), or nothing and why. The caller owns what it gets.
using OpenUpdaterFn = UpdaterCommands* (*)(const nlohmann::json& settings, std::string& error);
inline constexpr char OPEN_UPDATER_ENTRY[] = "tovri_open_updater";
// Beside the GTK module that loads it.
inline constexpr char UPDATER_MODULE_FILE[] = "libtovri-updater.so";

}  // namespace tovri
