/*
 * Bounds hook message fields by code points or bytes. Code points are counted as bytes that are
 * not UTF-8 continuation bytes, so invalid bytes still count one each and the bound holds for any
 * input. Cuts always land on a character start. An overlong session is replaced by its start plus
 * a digest, so different long sessions stay distinct.
 */
#include "hook/hook_field_bounds.hpp"

#include <cstdint>

#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tovri {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the code point after `count` whole ones starts, or npos when there are not that many.
std::size_t offset_after_points(std::string_view text, std::size_t count) {
  std::size_t points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    if (points == count) return i;
    ++points;
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation(text[end])) --end;
  return text.substr(0, end);
}

std::string bounded_shown_text(std::string_view text) {
  if (offset_after_points(text, MAX_SHOWN_POINTS) == std::string_view::npos)
    return std::string(text);
  // Leading white space is dropped only from valid UTF-8, since next_code_point decodes whole
  // characters.
  if (is_valid_utf8(text)) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t next = pos;
      if (!is_white_space(next_code_point(text, next))) break;
      pos = next;
    }
    text.remove_prefix(pos);
  }
  // Cutting after 199 points leaves room for the ellipsis, so the result has at most 200. A text
  // that fits after its white space was removed is returned whole.
  const std::size_t cut = offset_after_points(text, MAX_SHOWN_POINTS - 1);
  if (cut == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, cut)) + "\u2026";
}

std::string bounded_session(std::string_view session) {
  if (session.size() <= MAX_SESSION_BYTES) return std::string(session);
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : session) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  static constexpr char HEX[] = "0123456789abcdef";
  // The 64-byte start is cut on a whole character, then '#' and the digest's 16 digits follow,
  // most significant first.
  std::string out(utf8_prefix(session, 64));
  out += '#';
  for (int shift = 60; shift >= 0; shift -= 4) out += HEX[(hash >> shift) & 0xF];
  return out;
}

}  // namespace tovri
