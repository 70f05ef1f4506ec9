#pragma once
// The front end built into the executable: every file of the page build in read-only data,
// Brotli-compressed unless it is compressed already, found by its exact path.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace tovri {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/pet-<tag>.js"
  const unsigned char* stored;
  std::size_t stored_size;
  std::size_t size;  // as served
  bool brotli;       // stored Brotli-compressed; else stored as served
};

struct EmbeddedAssets {
  std::span<const EmbeddedFile> files;
};

// The table the build generated from the page build (empty where no shell is built).
EmbeddedAssets embedded_front_end();

// The file at exactly `path`, decompressed, with the content type its extension names; nothing
// for a path that is not in the table or whose bytes do not come to their recorded size.
std::optional<Asset> find_asset(const EmbeddedAssets& assets, std::string_view path);

// "text/html" for ".html" and so on; "application/octet-stream" for anything unknown.
std::string_view content_type_for(std::string_view path);

// Brotli-decoded bytes of exactly `size` bytes, or nothing when they are not that.
std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t data_size,
                                             std::size_t size);

}  // namespace tovri
