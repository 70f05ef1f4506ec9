// The configuration files' JSON reader: any bytes parse or give an error text, and what parses
// writes back to text that parses to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json_value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = tovri::parse_document(text);
  if (parsed) {
    std::string out;
    tovri::write_value_pretty(out, *parsed, 0);
    auto again = tovri::parse_document(out);
    if (!again || !tovri::json_equal(*parsed, *again)) std::abort();
  }
  return 0;
}
