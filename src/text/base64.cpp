/*
 * Converts bytes to Base64 text and back. The encoder packs each group of three bytes into a
 * 24-bit number and writes four alphabet characters, padding a short last group with "=". The
 * decoder gathers four valid characters at a time, skipping all others, and unpacks each group
 * into bytes.
 */
#include "text/base64.hpp"

#include <array>
#include <cstdint>

namespace tovri {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three bytes, so 4 bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += ALPHABET[(n >> 18) & 63];
    out += ALPHABET[(n >> 12) & 63];
    // A lone byte "M" (0x4D) gives the sextets 19 and 16, then two pads: "TQ==".
    out += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
  }
  return out;
}

std::string base64_decode(std::string_view text) {
  std::string out;
  std::array<std::uint32_t, 4> group{};
  std::size_t filled = 0;
  auto flush = [&] {
    if (filled == 0) return;
    for (std::size_t i = filled; i < 4; ++i) group[i] = 0;
    const std::uint32_t n = (group[0] << 18) | (group[1] << 12) | (group[2] << 6) | group[3];
    const char bytes[3] = {static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                           static_cast<char>(n)};
    // A group of k characters carries k-1 whole bytes. "TQ==" fills 2, so it yields the one byte
    // 0x4D, and a lone character yields none.
    out.append(bytes, filled - 1);
    filled = 0;
  };
  for (unsigned char c : text) {
    const int s = sextet(c);
    if (s < 0) continue;
    group[filled++] = static_cast<std::uint32_t>(s);
    if (filled == 4) flush();
  }
  flush();
  return out;
}

}  // namespace tovri
