/*
 * Serves embedded files by exact path, scanning the table in order. Each file gets a content type
 * from its last path segment's extension. A file stored as served is returned only when its stored
 * and recorded sizes agree. A compressed file is Brotli-decoded to exactly its recorded size, or
 * nothing is returned.
 */
#include "host/embedded_assets.hpp"

#include <array>
#include <utility>

namespace tovri {

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> TYPES{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".ttf", "font/ttf"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".wav", "audio/wav"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
  }};
  // Only the last segment counts, so a dot in a folder name never picks the type.
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const auto& [extension, type] : TYPES) {
    // The name must be longer than the extension, so a file named just ".js" gets
    // application/octet-stream. For example, "/assets/pet-x.js" gives "pet-x.js", which maps to
    // text/javascript.
    if (name.size() > extension.size() && name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

std::optional<Asset> find_asset(const EmbeddedAssets& assets, std::string_view path) {
  for (const auto& file : assets.files) {
    // The first entry with an equal path wins; a later duplicate is never served.
    if (file.path != path) continue;
    std::string content_type(content_type_for(path));
    if (!file.brotli) {
      // An uncompressed entry whose sizes disagree is refused, not cut to either size.
      if (file.stored_size != file.size) return std::nullopt;
      return Asset{std::string(reinterpret_cast<const char*>(file.stored), file.size),
                   std::move(content_type)};
    }
    auto bytes = brotli_decompress(file.stored, file.stored_size, file.size);
    if (!bytes) return std::nullopt;
    return Asset{std::move(*bytes), std::move(content_type)};
  }
  return std::nullopt;
}

}  // namespace tovri
