/*
 * Finds the hook-port file and converts its "<port> <token>" line to and from a HookPort.
 * hook_port_text writes the form that parse_hook_port reads back.
 */
#include "hook/hook_port_file.hpp"

#include "platform/folders.hpp"
#include "text/white_space.hpp"

namespace tovri {

std::filesystem::path app_data_dir() { return roaming_data_dir() / BUNDLE_IDENTIFIER; }

std::filesystem::path hook_port_path() { return app_data_dir() / "hook-port"; }

std::string hook_port_text(std::uint16_t port, std::string_view token) {
  return std::to_string(port) + ' ' + std::string(token) + '\n';
}

std::optional<HookPort> parse_hook_port(std::string_view text) {
  auto words = split_words(text);
  if (words.size() < 2) return std::nullopt;
  std::string_view digits = words[0];
  // "+80" and "80" give the same port.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so "70000" fails at its fifth digit, before the value can
    // overflow. Leading zeros pass: "00080" is 80.
    if (port > 65535) return std::nullopt;
  }
  return HookPort{static_cast<std::uint16_t>(port), std::string(words[1])};
}

}  // namespace tovri
