/*
 * Each random_u64 number becomes 16 lowercase hex digits, from the highest nibble down; zero words
 * give an empty token.
 */
#include "platform/random.hpp"

namespace tovri {

std::string random_token(std::size_t words) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string token;
  token.reserve(words * 16);
  for (std::size_t i = 0; i < words; ++i) {
    const std::uint64_t value = random_u64();
    for (int shift = 60; shift >= 0; shift -= 4) token += HEX[(value >> shift) & 0xf];
  }
  return token;
}

}  // namespace tovri
