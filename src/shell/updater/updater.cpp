#include "shell/updater/updater.hpp"

#include <system_error>

#include "platform/installation.hpp"
#include "shell/updater/install_swap.hpp"
#include "shell/updater/minisign.hpp"
#include "text/base64.hpp"

namespace tovri {

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

Updater::~Updater() { drop_download(); }

void Updater::drop_download() {
  if (!downloaded_) return;
  std::error_code ec;
  std::filesystem::remove(*downloaded_, ec);
  downloaded_.reset();
}

std::variant<std::optional<OfferedUpdate>, std::string> Updater::check() {
  std::lock_guard lock(mutex_);
  if (settings_.endpoints.empty()) return std::string("the updater has no endpoint");
  std::string last_error;
  for (const auto& endpoint : settings_.endpoints) {
    std::string body;
    auto fetched = fetch_text(endpoint, settings_.manifest_limits, body);
    if (!fetched.ok) {
      last_error = fetched.error;
      continue;
    }
    auto answer = read_update_manifest(body, settings_.current_version, settings_.platform);
    if (auto* error = std::get_if<ManifestError>(&answer)) {
      last_error = error->text;
      continue;
    }
    if (std::holds_alternative<NoUpdate>(answer)) {
      offered_.reset();
      drop_download();
      return std::optional<OfferedUpdate>();
    }
    auto& update = std::get<OfferedUpdate>(answer);
    if (!offered_ || offered_->version != update.version || offered_->url != update.url ||
        offered_->signature != update.signature) {
      drop_download();
    }
    offered_ = update;
    return std::optional<OfferedUpdate>(update);
  }
  return last_error;
}

std::optional<std::string> Updater::download(const Progress& progress) {
  std::lock_guard lock(mutex_);
  return download_locked(progress);
}

std::optional<std::string> Updater::install() {
  std::lock_guard lock(mutex_);
  return install_locked();
}

std::optional<std::string> Updater::download_and_install(const Progress& progress) {
  std::lock_guard lock(mutex_);
  if (auto problem = download_locked(progress)) return problem;
  return install_locked();
}

std::optional<std::string> Updater::download_locked(const Progress& progress) {
  if (!offered_) return std::string("no update is known: check first");
  drop_download();
  const auto root = own_installation_of(settings_.exe);
  if (!root) return std::string("this installation cannot replace itself");

  // Key and signature first: nothing is fetched for an update that could never be checked.
  auto key = parse_minisign_key(base64_decode(settings_.pubkey));
  if (auto* problem = std::get_if<std::string>(&key))
    return "the built-in key is damaged: " + *problem;
  auto signature = parse_minisign_signature(base64_decode(offered_->signature));
  if (auto* problem = std::get_if<std::string>(&signature)) return *problem;

  FetchLimits limits = settings_.download_limits;
  if (offered_->size) {
    if (*offered_->size > limits.max_bytes)
      return std::string("the update is larger than the updater takes");
    limits.max_bytes = *offered_->size;
  }
  const auto file =
      root->parent_path() / (".tovri-download-" + std::to_string(settings_.process_id) + ".tar.gz");
  std::error_code ec;
  std::filesystem::remove(file, ec);
  auto fetched = fetch_to_file(offered_->url, limits, file, progress);
  auto fail = [&](std::string text) {
    std::filesystem::remove(file, ec);
    return std::optional<std::string>(std::move(text));
  };
  if (!fetched.ok) return fail(fetched.error);
  if (offered_->size && std::filesystem::file_size(file, ec) != *offered_->size) {
    return fail("the update's download is shorter than its manifest says");
  }
  if (auto problem = minisign_check_file(std::get<MinisignKey>(key),
                                         std::get<MinisignSignature>(signature), file)) {
    return fail(*problem);
  }
  downloaded_ = file;
  return std::nullopt;
}

std::optional<std::string> Updater::install_locked() {
  if (!downloaded_) return std::string("no update is downloaded: download first");
  const auto root = own_installation_of(settings_.exe);
  if (!root) {
    drop_download();
    return std::string("this installation cannot replace itself");
  }
  auto problem = install_update_archive(*downloaded_, *root, settings_.process_id);
  drop_download();
  if (!problem) offered_.reset();
  return problem;
}

}  // namespace tovri
