#pragma once
// UTF-8 checks and decoding shared by the relay, the listener and the JSON document model.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovri {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Decodes the code point that ends at `end` (exclusive) of valid UTF-8 text; returns it and
// its first byte's offset.
struct CodePointAt {
  char32_t code_point;
  std::size_t start;
};
CodePointAt last_code_point(std::string_view valid_utf8, std::size_t end);

// Decodes the code point starting at `pos` of valid UTF-8 text; `pos` is moved past it.
char32_t next_code_point(std::string_view valid_utf8, std::size_t& pos);

// Appends the UTF-8 form of a scalar value (surrogates must not be passed).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tovri
