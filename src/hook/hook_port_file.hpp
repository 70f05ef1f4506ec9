#pragma once
// The hook-port file: how a relay finds the running pet ("<port> <token>\n" in the data folder).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle_identifier.hpp"

namespace tovri {

// The roaming application-data folder joined with the bundle identifier; the identifier alone
// (relative to the working folder) when that folder cannot be had.
std::filesystem::path app_data_dir();
std::filesystem::path hook_port_path();

// The file's whole content.
std::string hook_port_text(std::uint16_t port, std::string_view token);

struct HookPort {
  std::uint16_t port;
  std::string token;
};

// Reads the port and the token from the file's text (valid UTF-8): the first word is the port,
// with an optional plus sign, 0 to 65535; the second is the token; further words are ignored.
std::optional<HookPort> parse_hook_port(std::string_view text);

}  // namespace tovri
