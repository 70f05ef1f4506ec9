/*
 * Keeps the state between commands. offered_ is what the last check returned, and downloaded_ is
 * the path of an archive whose signature was checked. Each public method takes mutex_;
 * download_and_install holds it across both steps, so no check can slip in between. Calls must go
 * check, then download, then install, and each refuses without the state the step before leaves.
 */
#include "shell/updater/updater.hpp"

#include <system_error>

#include "platform/installation.hpp"
#include "shell/updater/install_swap.hpp"
#include "shell/updater/minisign.hpp"
#include "shell/updater/stale_leftovers.hpp"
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

ManifestAnswer Updater::check() {
  std::lock_guard lock(mutex_);
  if (settings_.endpoints.empty()) return Error{"the updater has no endpoint"};
  std::string last_error;
  // Endpoints are tried in order, and the first readable manifest decides; if all fail, only the
  // last reason is reported.
  for (const auto& endpoint : settings_.endpoints) {
    auto body = fetch_text(endpoint, settings_.manifest_limits);
    if (!body) {
      last_error = body.error();
      continue;
    }
    auto answer = read_update_manifest(*body, settings_.current_version, settings_.platform);
    if (!answer) {
      last_error = answer.error();
      continue;
    }
    if (!*answer) {
      offered_.reset();
      drop_download();
      return answer;
    }
    const OfferedUpdate& update = **answer;
    // A different version, address or signature makes any file already downloaded useless, so it
    // is deleted.
    if (!offered_ || offered_->version != update.version || offered_->url != update.url ||
        offered_->signature != update.signature) {
      drop_download();
    }
    offered_ = update;
    return answer;
  }
  return Error{last_error};
}

Status Updater::download(const Progress& progress) {
  std::lock_guard lock(mutex_);
  return download_locked(progress);
}

Status Updater::install() {
  std::lock_guard lock(mutex_);
  return install_locked();
}

Status Updater::download_and_install(const Progress& progress) {
  std::lock_guard lock(mutex_);
  if (auto downloaded = download_locked(progress); !downloaded) return downloaded;
  return install_locked();
}

Status Updater::download_locked(const Progress& progress) {
  if (!offered_) return Error{"no update is known: check first"};
  drop_download();
  const auto root = own_installation_of(settings_.exe);
  if (!root) return Error{"this installation cannot replace itself"};

  // Key and signature first: nothing is fetched for an update that could never be checked.
  auto key = parse_minisign_key(base64_decode(settings_.pubkey));
  if (!key) return Error{"the built-in key is damaged: " + key.error()};
  auto signature = parse_minisign_signature(base64_decode(offered_->signature));
  if (!signature) return signature.failure();

  FetchLimits limits = settings_.download_limits;
  // The manifest's size tightens the cap. For example, 40 MiB becomes the limit, while anything
  // above 512 MiB is refused outright.
  if (offered_->size) {
    if (*offered_->size > limits.max_bytes)
      return Error{"the update is larger than the updater takes"};
    limits.max_bytes = *offered_->size;
  }
  // The name carries this process's id, which remove_stale_leftovers skips. The file is then
  // removed explicitly, since fetch_to_file refuses an existing file.
  const auto file =
      root->parent_path() / (".tovri-download-" + std::to_string(settings_.process_id) + ".tar.gz");
  // What an earlier update killed halfway left: tens of megabytes each.
  remove_stale_leftovers(root->parent_path(), settings_.process_id);
  remove_stale_leftovers(*root, settings_.process_id);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  auto fetched = fetch_to_file(offered_->url, limits, file, progress);
  auto fail = [&](std::string text) -> Status {
    std::filesystem::remove(file, ec);
    return Error{std::move(text)};
  };
  if (!fetched) return fail(fetched.error());
  // A longer body cannot get here, as max_bytes equals the size. A failed file_size yields the
  // all-ones value, which also mismatches.
  if (offered_->size && std::filesystem::file_size(file, ec) != *offered_->size) {
    return fail("the update's download is shorter than its manifest says");
  }
  if (auto checked = minisign_check_file(*key, *signature, file); !checked)
    return fail(checked.error());
  downloaded_ = file;
  return {};
}

Status Updater::install_locked() {
  if (!downloaded_) return Error{"no update is downloaded: download first"};
  const auto root = own_installation_of(settings_.exe);
  if (!root) {
    drop_download();
    return Error{"this installation cannot replace itself"};
  }
  auto installed = install_update_archive(*downloaded_, *root, settings_.process_id);
  // The download is dropped whether the install worked or not. The offer is kept on failure, so a
  // retry needs a new download but no new check.
  drop_download();
  if (installed) offered_.reset();
  return installed;
}

}  // namespace tovri
