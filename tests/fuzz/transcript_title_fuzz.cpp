// A transcript's bytes to its title, searched in small blocks so lines cross block ends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hook/marked_lines.hpp"
#include "hook/transcript_title.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tovri::TextSource source(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)tovri::transcript_title_in(source);
  (void)tovri::transcript_title_in(source, 64);
  return 0;
}
