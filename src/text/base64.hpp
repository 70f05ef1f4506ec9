#pragma once
// Base64 with the standard alphabet (RFC 4648).
#include <string>
#include <string_view>

namespace tovri {

// With "=" padding.
std::string base64_encode(std::string_view bytes);

// Skips every character outside the alphabet (padding, line breaks); a last group of one
// character gives nothing.
std::string base64_decode(std::string_view text);

}  // namespace tovri
