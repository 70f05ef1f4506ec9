// The writer: two spaces a level, a colon and one space, one member per line.
#include "json/json_value.hpp"

namespace tovri {

// Unescaped runs are copied with one append each, and only quotes, backslashes and bytes below
// 0x20 are escaped. Bytes 0x80 and above pass through unchanged, and '/' is never escaped.
void write_json_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Ordinary bytes only advance i. The pending run is flushed when a byte needs escaping and
    // once more after the loop.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += HEX[c >> 4];
        out += HEX[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

// indent is the column of the line the value starts on, and the caller has already written it
// there. Scalars and opening brackets go on the current line, and closing brackets go back to
// indent.
void write_value_pretty(std::string& out, const JsonValue& value, std::size_t indent) {
  using Kind = JsonValue::Kind;
  switch (value.kind) {
    case Kind::null: out += "null"; return;
    case Kind::boolean: out += value.boolean ? "true" : "false"; return;
    case Kind::number: out += value.text; return;
    case Kind::string: write_json_string(out, value.text); return;
    case Kind::array:
      // Empty containers stay on one line, so an empty array prints as [] and an empty object as
      // {}.
      if (value.elements.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < value.elements.size(); ++i) {
        out.append(indent + 2, ' ');
        write_value_pretty(out, value.elements[i], indent + 2);
        // There is no comma after the last element, so [1,2] at indent 0 becomes "[\n  1,\n
        // 2\n]".
        if (i + 1 < value.elements.size()) out += ',';
        out += '\n';
      }
      out.append(indent, ' ');
      out += ']';
      return;
    case Kind::object:
      if (value.members.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      for (std::size_t i = 0; i < value.members.size(); ++i) {
        out.append(indent + 2, ' ');
        write_json_string(out, value.members[i].key);
        out += ": ";
        write_value_pretty(out, value.members[i].value, indent + 2);
        if (i + 1 < value.members.size()) out += ',';
        out += '\n';
      }
      out.append(indent, ' ');
      out += '}';
      return;
  }
}

}  // namespace tovri
