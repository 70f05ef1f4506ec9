#pragma once
// The order-preserving JSON document model of agent linking: objects are ordered
// lists of entries (repeated keys stay separate entries), numbers keep their source text.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/result.hpp"

namespace tovri {

struct JsonMember;

struct JsonValue {
  enum class Kind { object, array, string, number, boolean, null };

  Kind kind = Kind::null;
  std::vector<JsonMember> members;  // object: the entries in order
  std::vector<JsonValue> elements;  // array
  std::string text;                 // string: its UTF-8 text; number: its text as written
  bool boolean = false;

  // Defined below JsonMember: building a value needs the member type complete.
  static JsonValue object();
  static JsonValue array();
  static JsonValue string(std::string s);
  static JsonValue number(std::string text);
  static JsonValue boolean_value(bool b);
  static JsonValue null();

  bool is_object() const { return kind == Kind::object; }
  bool is_array() const { return kind == Kind::array; }
  bool is_string() const { return kind == Kind::string; }

  JsonValue();
  // Copies are deep (the members own everything); moves are cheap.

 private:
  explicit JsonValue(Kind k);
  JsonValue(Kind k, std::string t);
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(Kind k) : kind(k) {}
inline JsonValue::JsonValue(Kind k, std::string t) : kind(k), text(std::move(t)) {}
inline JsonValue JsonValue::object() { return JsonValue(Kind::object); }
inline JsonValue JsonValue::array() { return JsonValue(Kind::array); }
inline JsonValue JsonValue::string(std::string s) { return JsonValue(Kind::string, std::move(s)); }
inline JsonValue JsonValue::number(std::string text) {
  return JsonValue(Kind::number, std::move(text));
}
inline JsonValue JsonValue::boolean_value(bool b) {
  JsonValue v(Kind::boolean);
  v.boolean = b;
  return v;
}
inline JsonValue JsonValue::null() { return JsonValue(Kind::null); }

// Deepest nesting of arrays and objects the reader accepts (see parse_document).
inline constexpr std::size_t MAX_JSON_DEPTH = 512;

// Result of reading: the document or one error text.
using JsonParse = Result<JsonValue>;

// The whole text as one value, or the reader's error text. Nesting deeper
// than MAX_JSON_DEPTH is refused with "{}번째 글자에서 중첩이 너무 깊다" (offset of the bracket),
// so a hostile file cannot exhaust the stack.
JsonParse parse_document(std::string_view text);

// The value of the first entry with the key; nullptr when `value` is not an object or has none.
const JsonValue* object_get(const JsonValue& value, std::string_view key);

// Replaces the first entry's value (in its place), appends a new last entry, or with nothing
// removes the first entry. Does nothing when `value` is not an object.
void object_set(JsonValue& value, std::string_view key, std::optional<JsonValue> new_value);

// Both trees equal, entry order included; strings and numbers byte for byte.
bool json_equal(const JsonValue& a, const JsonValue& b);

// Appends the value in two-space indented form; no line feed after the outermost value.
void write_value_pretty(std::string& out, const JsonValue& value, std::size_t indent);

// Appends the text as a JSON string literal with the writer's escapes.
void write_json_string(std::string& out, std::string_view text);

}  // namespace tovri
