#include "host/embedded_assets.hpp"

#include <array>
#include <utility>

namespace tovri {

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> TYPES{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wav", "audio/wav"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
  }};
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const auto& [extension, type] : TYPES) {
    if (name.size() > extension.size() && name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

std::optional<Asset> find_asset(const EmbeddedAssets& assets, std::string_view path) {
  for (const auto& file : assets.files) {
    if (file.path != path) continue;
    auto bytes = brotli_decompress(file.compressed, file.compressed_size, file.size);
    if (!bytes) return std::nullopt;
    return Asset{std::move(*bytes), std::string(content_type_for(path))};
  }
  return std::nullopt;
}

}  // namespace tovri
