/*
 * Parses the JSON manifest and decides whether it offers a newer release for one platform. It also
 * holds the rule for which addresses may be fetched. read_update_manifest validates in a fixed
 * order: size, JSON object, version string, both versions as semantic versions, the platform entry
 * with its url, signature and optional size, then the address rule. Only after all of that does it
 * compare versions. check_update_url and loopback_host allow plain http only to loopback hosts.
 * update_platform_key builds its key from compile-time macros.
 */
#include "shell/updater/update_manifest.hpp"

#include <nlohmann/json.hpp>

#include "shell/updater/semantic_version.hpp"

namespace tovri {

namespace {

using Json = nlohmann::json;

// Only ASCII letters change; other bytes pass through.
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool loopback_host(std::string_view host) {
  const std::string h = lower(host);
  if (h == "localhost" || h == "[::1]") return true;
  // 127.0.0.0/8 written as four decimal numbers.
  if (h.rfind("127.", 0) != 0) return false;
  int parts = 0;
  std::size_t at = 0;
  while (at <= h.size()) {
    auto end = h.find('.', at);
    if (end == std::string::npos) end = h.size();
    const auto part = h.substr(at, end - at);
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255) {
      return false;
    }
    ++parts;
    at = end + 1;
  }
  return parts == 4;
}

Error error(std::string text) { return {"the update manifest " + std::move(text)}; }

std::optional<std::string> text_field(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string update_platform_key() {
#if defined(_WIN32)
  const char* os = "windows";
#else
  const char* os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  const char* arch = "x86_64";
#elif defined(__aarch64__)
  const char* arch = "aarch64";
#else
  const char* arch = "unknown";
#endif
  return std::string(os) + "-" + arch;
}

Status check_update_url(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos)
    return Error{"`" + std::string(url) + "` is not an address"};
  const std::string scheme = lower(url.substr(0, scheme_end));
  std::string_view rest = url.substr(scheme_end + 3);
  // The authority ends at the first '/', '?' or '#', or at the end.
  const auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  if (authority.find('@') != std::string_view::npos) {
    return Error{"`" + std::string(url) + "` carries user information"};
  }
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    host =
        host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return Error{"`" + std::string(url) + "` names no host"};
  if (scheme == "https") return {};
  if (scheme == "http" && loopback_host(host)) return {};
  return Error{"`" + std::string(url) + "` is not an https address"};
}

// A semantic version is ASCII, so its bytes are its characters.
constexpr std::size_t MAX_VERSION_CHARS = 64;

ManifestAnswer read_update_manifest(std::string_view text, std::string_view current_version,
                                    std::string_view platform) {
  if (text.size() > MAX_MANIFEST_BYTES) return error("is larger than 256 KiB");
  // Parsing without a callback and without exceptions yields a discarded value on bad input.
  const Json manifest = Json::parse(text, nullptr, false);
  if (manifest.is_discarded()) return error("is not JSON");
  if (!manifest.is_object()) return error("is not a JSON object");
  const auto version = text_field(manifest, "version");
  if (!version) return error("has no version");
  // Longer than any real one: refused before it is shown or echoed in a text.
  if (version->size() > MAX_VERSION_CHARS) {
    return error("names a version longer than " + std::to_string(MAX_VERSION_CHARS) +
                 " characters");
  }
  const auto offered = parse_semantic_version(*version);
  if (!offered) return error("names `" + *version + "`, which is not a semantic version");
  const auto running = parse_semantic_version(current_version);
  if (!running)
    return error("cannot be compared: this version `" + std::string(current_version) +
                 "` is not semantic");

  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return error("has no platforms");
  // The platform key must match exactly, case included.
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end()) return error("has no entry for " + std::string(platform));
  if (!entry->is_object()) return error("entry for " + std::string(platform) + " is not an object");
  const auto url = text_field(*entry, "url");
  const auto signature = text_field(*entry, "signature");
  if (!url || url->empty()) return error("entry for " + std::string(platform) + " has no url");
  if (!signature || signature->empty())
    return error("entry for " + std::string(platform) + " has no signature");
  if (auto allowed = check_update_url(*url); !allowed)
    return error("entry for " + std::string(platform) + ": " + allowed.error());
  std::optional<std::uint64_t> size;
  if (auto it = entry->find("size"); it != entry->end()) {
    // Non-negative JSON integers count as unsigned, so a negative, fractional or text size is
    // refused.
    if (!it->is_number_unsigned())
      return error("entry for " + std::string(platform) + " has a size that is no whole number");
    size = it->get<std::uint64_t>();
  }

  // Equal or older gives an empty answer, not an error. The checks above still run first, so a
  // broken entry is reported even when nothing newer is offered.
  if (compare_versions(*offered, *running) <= 0) return std::optional<OfferedUpdate>();
  OfferedUpdate update;
  update.version = *version;
  update.current_version = std::string(current_version);
  // Notes and date are optional; a missing or non-string value becomes "".
  update.notes = text_field(manifest, "notes").value_or("");
  update.date = text_field(manifest, "pub_date").value_or("");
  update.url = *url;
  update.signature = *signature;
  update.size = size;
  return std::optional<OfferedUpdate>(std::move(update));
}

}  // namespace tovri
