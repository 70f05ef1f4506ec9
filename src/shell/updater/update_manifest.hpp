#pragma once
// The update manifest (docs/updates.md): what the newest release is and, per platform, where its
// archive lies and its signature. Reading it decides whether an update is offered.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.hpp"

namespace tovri {

// The manifest may be no larger than this.
inline constexpr std::size_t MAX_MANIFEST_BYTES = 256 * 1024;

// The manifest's entry of the running platform, as "linux-x86_64".
std::string update_platform_key();

struct OfferedUpdate {
  std::string version;
  std::string current_version;
  std::string notes;
  std::string date;
  std::string url;
  std::string signature;  // base64 of the minisign signature file
  std::optional<std::uint64_t> size;
};

// The offered update, nothing when none is newer, or why the manifest cannot be used.
using ManifestAnswer = Result<std::optional<OfferedUpdate>>;

// The update the manifest offers to `current_version` on `platform`: one when its version is
// newer, nothing when it is not; an error for a manifest that is not JSON, lacks a field, has no
// entry for the platform, or names an archive address the updater may not fetch.
ManifestAnswer read_update_manifest(std::string_view text, std::string_view current_version,
                                    std::string_view platform);

// Whether the updater may fetch `url`: https anywhere, plain http only from a loopback host
// (localhost, 127.0.0.0/8, [::1]). Success when allowed, else why not.
Status check_update_url(std::string_view url);

}  // namespace tovri
