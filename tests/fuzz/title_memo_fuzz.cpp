// The relay's title memo file: whatever it holds reads as a memo, and a memo written back reads
// as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hook/title_memo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto memo = tovri::parse_title_memo(text);
  const std::string written = tovri::title_memo_text(memo);
  if (tovri::title_memo_text(tovri::parse_title_memo(written)) != written) std::abort();
  return 0;
}
