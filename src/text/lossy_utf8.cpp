#include "text/lossy_utf8.hpp"

#include "text/utf8.hpp"

namespace tovri {

namespace {

// What a lead byte asks of the bytes after it: how many the sequence has in all, and the range of
// its second byte (the others are plain continuation bytes). `length` 0: no lead byte.
struct Lead {
  std::size_t length = 0;
  unsigned char second_lo = 0x80;
  unsigned char second_hi = 0xBF;
};

Lead lead_of(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {2};
  if (c == 0xE0) return {3, 0xA0};        // no overlong form
  if (c == 0xED) return {3, 0x80, 0x9F};  // no surrogate
  if (c >= 0xE1 && c <= 0xEF) return {3};
  if (c == 0xF0) return {4, 0x90};        // no overlong form
  if (c == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  if (c >= 0xF1 && c <= 0xF3) return {4};
  return {};
}

// How many bytes from `at` begin the sequence of `lead` validly, the lead byte counted.
std::size_t valid_prefix(std::string_view bytes, std::size_t at, const Lead& lead) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  if (at + 1 >= bytes.size() || byte(1) < lead.second_lo || byte(1) > lead.second_hi) return 1;
  std::size_t good = 2;
  while (good < lead.length && at + good < bytes.size() && (byte(good) & 0xC0) == 0x80) ++good;
  return good;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += bytes[i++];
      continue;
    }
    const Lead lead = lead_of(c);
    const std::size_t good = lead.length == 0 ? 0 : valid_prefix(bytes, i, lead);
    if (lead.length != 0 && good == lead.length) {
      out.append(bytes.substr(i, good));
    } else {
      // A maximal invalid beginning is one replacement character.
      append_utf8(out, 0xFFFD);
    }
    i += good == 0 ? 1 : good;
  }
  return out;
}

}  // namespace tovri
