// The reader: one cursor (a byte offset) over the whole text, the first error ends
// the parse with its text.
#include <cstdint>
#include <string>

#include "json/json_value.hpp"
#include "text/utf8.hpp"

namespace tovri {

namespace {

// Thrown inside the reader only; parse_document turns it into its error text.
struct ParseError {
  // Each failure carries its message text here. Everything from the first error on is dropped.
  std::string text;
};

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// These are the bytes a number may contain. The default branch of parse_value takes the longest
// run of them as the number's text, so the number keeps exactly the text that was written.
bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Gives the value of one hexadecimal digit in either case, or -1 for any other byte, which
// parse_hex4 refuses.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the UTF-8 sequence that a lead byte starts (1 for ASCII and stray bytes).
std::size_t sequence_length(unsigned char c) {
  // Lead bytes 0xF0 to 0xF4 start four bytes, 0xE0 to 0xEF start three, and bytes above 0xF4 count
  // as one. 0xC2 to 0xDF start two, and 0xC0, 0xC1 and continuation bytes count as one.
  if (c >= 0xF0 && c <= 0xF4) return 4;
  if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
  if (c >= 0xC2) return 2;
  return 1;
}

// A reader is used once. pos_ only moves forward and never passes s_.size(), so s_.size() - pos_
// cannot wrap. s_ is a view, so the caller's text must outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // Whitespace may surround the single top-level value, which is read at depth 0. Any other byte
  // left after it fails with its offset, so "1 2" is refused at offset 2.
  JsonValue document() {
    skip_white();
    JsonValue v = parse_value(0);
    skip_white();
    if (pos_ != s_.size()) fail(std::to_string(pos_) + "번째 글자 뒤에 남은 내용이 있다");
    return v;
  }

 private:
  // Every error leaves through this throw, which unwinds all nested parse_value calls at once;
  // parse_document catches it.
  [[noreturn]] static void fail(std::string text) { throw ParseError{std::move(text)}; }

  void skip_white() {
    while (pos_ < s_.size() && is_white(s_[pos_])) ++pos_;
  }

  bool at(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

  void expect_byte(char c) {
    if (at(c)) {
      ++pos_;
      return;
    }
    fail(std::to_string(pos_) + "번째 글자에서 '" + std::string(1, c) + "' 를 기대했다");
  }

  void parse_literal(std::string_view word) {
    for (char c : word) expect_byte(c);
  }

  // Only arrays and objects call this, before their bracket is consumed, so the offset reported is
  // the bracket's. Depths 0 to 511 pass, so 512 nested containers are accepted and the 513th
  // fails.
  void enter(std::size_t depth) const {
    if (depth >= MAX_JSON_DEPTH) fail(std::to_string(pos_) + "번째 글자에서 중첩이 너무 깊다");
  }

  JsonValue parse_value(std::size_t depth) {
    if (pos_ >= s_.size()) fail("JSON 이 중간에 끝났다");
    switch (s_[pos_]) {
      case '"': return JsonValue::string(parse_string());
      case '[': {
        enter(depth);
        JsonValue v = JsonValue::array();
        expect_byte('[');
        skip_white();
        // An empty container closes at once. Otherwise the loop below needs a value after every
        // comma, so in "[1,]" parse_value fails on the ']'.
        if (at(']')) {
          ++pos_;
          return v;
        }
        for (;;) {
          skip_white();
          v.elements.push_back(parse_value(depth + 1));
          skip_white();
          if (!at(',')) break;
          ++pos_;
        }
        expect_byte(']');
        return v;
      }
      case '{': {
        enter(depth);
        JsonValue v = JsonValue::object();
        expect_byte('{');
        skip_white();
        if (at('}')) {
          ++pos_;
          return v;
        }
        for (;;) {
          skip_white();
          // Keys must be strings. Repeated keys are all kept, as separate members in source order.
          std::string key = parse_string();
          skip_white();
          expect_byte(':');
          skip_white();
          v.members.push_back(JsonMember{std::move(key), parse_value(depth + 1)});
          skip_white();
          if (!at(',')) break;
          ++pos_;
        }
        expect_byte('}');
        return v;
      }
      case 't': parse_literal("true"); return JsonValue::boolean_value(true);
      case 'f': parse_literal("false"); return JsonValue::boolean_value(false);
      case 'n': parse_literal("null"); return JsonValue::null();
      // A byte that starts no other value is read as a number. If it cannot begin one, the run is
      // empty and the parse fails here with its offset.
      default: {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && is_number_byte(s_[pos_])) ++pos_;
        if (pos_ == start) fail(std::to_string(pos_) + "번째 글자를 읽을 수 없다");
        return JsonValue::number(std::string(s_.substr(start, pos_ - start)));
      }
    }
  }

  // The four bytes after "\u" as a 16-bit value.
  std::uint16_t parse_hex4() {
    if (s_.size() - pos_ < 4) fail("\\u 뒤가 짧다");
    // A character that starts among the four and does not end inside them.
    for (std::size_t i = 0; i < 4;) {
      // The loop steps through the four bytes by UTF-8 sequence length. A character that runs past
      // the fourth byte fails with this message, for example a three-byte lead at index 2, since 2
      // + 3 > 4.
      const std::size_t len = sequence_length(static_cast<unsigned char>(s_[pos_ + i]));
      if (i + len > 4) fail("incomplete utf-8 byte sequence from index " + std::to_string(i));
      i += len;
    }
    // The digits are read most significant first, so "00e9" gives 14*16 + 9 = 0xE9.
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int d = hex_digit(s_[pos_ + i]);
      if (d < 0) fail("invalid digit found in string");
      value = value * 16 + static_cast<unsigned>(d);
    }
    pos_ += 4;
    return static_cast<std::uint16_t>(value);
  }

  // After "\u": one character, or a surrogate pair, appended to `out`.
  void parse_unicode_escape(std::string& out) {
    char32_t v = parse_hex4();
    for (;;) {
      if (v >= 0xD800 && v <= 0xDBFF && s_.size() - pos_ >= 2 && s_[pos_] == '\\' &&
          s_[pos_ + 1] == 'u') {
        pos_ += 2;
        const char32_t w = parse_hex4();
        if (w >= 0xDC00 && w <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((v - 0xD800) << 10) + (w - 0xDC00));
          return;
        }
        append_utf8(out, 0xFFFD);  // the high surrogate stands alone
        v = w;                     // and w is an escape of its own
        continue;
      }
      append_utf8(out, v >= 0xD800 && v <= 0xDFFF ? char32_t{0xFFFD} : v);
      return;
    }
  }

  std::string parse_string() {
    expect_byte('"');
    std::string out;
    for (;;) {
      // Copy the run of plain bytes in one piece.
      const std::size_t start = pos_;
      while (pos_ < s_.size() && s_[pos_] != '"' && s_[pos_] != '\\') ++pos_;
      out.append(s_.data() + start, pos_ - start);
      if (pos_ >= s_.size()) fail("문자열이 닫히지 않았다");
      if (s_[pos_] == '"') {
        ++pos_;
        return out;
      }
      ++pos_;  // the backslash
      // A backslash as the very last byte fails here instead of being read past the end.
      if (pos_ >= s_.size()) fail("이스케이프가 끝났다");
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': parse_unicode_escape(out); break;
        default: fail("알 수 없는 이스케이프");
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

// The Reader lives for this one call. A ParseError becomes the Error side of the result, and other
// exceptions pass through.
JsonParse parse_document(std::string_view text) {
  try {
    return Reader(text).document();
  } catch (ParseError& e) {
    return Error{std::move(e.text)};
  }
}

}  // namespace tovri
