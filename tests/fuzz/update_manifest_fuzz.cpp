// The update manifest and the versions in it: any text gives an offer, none or an error; two
// versions cut from the input compare the same way both ways round.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/updater/semantic_version.hpp"
#include "shell/updater/update_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tovri::read_update_manifest(text, "0.8.0", tovri::update_platform_key());
  (void)tovri::check_update_url(text);

  const auto cut = text.find('\n');
  const auto a = tovri::parse_semantic_version(text.substr(0, cut));
  const auto b = tovri::parse_semantic_version(
      cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1));
  if (a && b && tovri::compare_versions(*a, *b) != (0 <=> tovri::compare_versions(*b, *a))) {
    std::abort();
  }
  return 0;
}
