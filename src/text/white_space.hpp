#pragma once
#include <string_view>
#include <vector>

namespace tovri {

// The Unicode White_Space characters.
bool is_white_space(char32_t c);

// True when valid UTF-8 text holds nothing but white space (or nothing at all).
bool is_blank(std::string_view text);

// Splits valid UTF-8 text into words at runs of white space.
std::vector<std::string_view> split_words(std::string_view text);

}  // namespace tovri
