// Minisign key and signature files as the updater reads them, and a signature checked against a
// fixed key over a fixed text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "shell/updater/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tovri::parse_minisign_key(text);
  auto signature = tovri::parse_minisign_signature(text);
  static const auto key = tovri::parse_minisign_key(
      "untrusted comment: minisign public key 27F55EF2357AC444\n"
      "RWRExHo18l71J84MbkpgqPdCWFwROfp/NVlcebpAxsyKlUy5OfdyAYMr\n");
  if (signature && key) (void)tovri::minisign_check(*key, *signature, "update");
  return 0;
}
