#pragma once
// The updater facility's work: check the manifest, download the offered archive beside the
// installation and check its signature, install it by swapping the installation. Blocking: the
// shell runs these off its event loop. One command at a time (later ones wait).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/updater/update_fetch.hpp"
#include "shell/updater/update_manifest.hpp"

namespace tovri {

inline constexpr std::uint64_t MAX_UPDATE_BYTES = 512ull * 1024 * 1024;

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file
  std::string current_version;
  std::string platform = update_platform_key();
  std::filesystem::path exe;  // the running executable
  std::uint32_t process_id = 0;
  FetchLimits manifest_limits{10000, 30000, 1, 30, MAX_MANIFEST_BYTES};
  // No time limit on the archive itself, but one trickling in (under 1 KiB a second for half a
  // minute) ends: a server that sends a byte now and then would hold the updater forever.
  FetchLimits download_limits{10000, 0, 1024, 30, MAX_UPDATE_BYTES};
};

using Progress = std::function<void(std::uint64_t, std::uint64_t)>;

class Updater {
 public:
  explicit Updater(UpdaterSettings settings);
  ~Updater();

  // The offered update, nothing when none; an error text when the check fails.
  ManifestAnswer check();
  // Each gives the failure's text on failure, and then leaves nothing behind.
  Status download(const Progress& progress);
  Status install();
  Status download_and_install(const Progress& progress);

 private:
  Status download_locked(const Progress& progress);
  Status install_locked();
  void drop_download();

  UpdaterSettings settings_;
  std::mutex mutex_;
  std::optional<OfferedUpdate> offered_;
  std::optional<std::filesystem::path> downloaded_;  // checked already
};

}  // namespace tovri
