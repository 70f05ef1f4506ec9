// Looking up, setting and comparing in the document model.
#include <algorithm>

#include "json/json_value.hpp"

namespace tovri {

namespace {

// Mutable counterpart of object_get's search: it returns the first member with the key, so later
// duplicates are never reached.
JsonMember* first_member(JsonValue& value, std::string_view key) {
  for (auto& m : value.members) {
    if (m.key == key) return &m;
  }
  return nullptr;
}

}  // namespace

const JsonValue* object_get(const JsonValue& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  for (const auto& m : value.members) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

void object_set(JsonValue& value, std::string_view key, std::optional<JsonValue> new_value) {
  // Setting on a value that is not an object does nothing.
  if (!value.is_object()) return;
  JsonMember* m = first_member(value, key);
  if (m != nullptr) {
    if (new_value) {
      m->value = std::move(*new_value);
    } else {
      // The pointer's offset from data() gives the index to erase; only that first duplicate is
      // removed.
      value.members.erase(value.members.begin() + (m - value.members.data()));
    }
  } else if (new_value) {
    // A new key goes at the end, keeping the members' order.
    value.members.push_back(JsonMember{std::string(key), std::move(*new_value)});
  }
}

bool json_equal(const JsonValue& a, const JsonValue& b) {
  using Kind = JsonValue::Kind;
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Kind::object:
      // Members are compared pairwise in order. The same members in another order are unequal, and
      // so are lists of different lengths.
      return std::equal(a.members.begin(), a.members.end(), b.members.begin(), b.members.end(),
                        [](const JsonMember& x, const JsonMember& y) {
                          return x.key == y.key && json_equal(x.value, y.value);
                        });
    case Kind::array:
      return std::equal(a.elements.begin(), a.elements.end(), b.elements.begin(), b.elements.end(),
                        [](const JsonValue& x, const JsonValue& y) { return json_equal(x, y); });
    case Kind::string:
    // Numbers compare by their text, so 1 and 1.0 differ.
    case Kind::number: return a.text == b.text;
    case Kind::boolean: return a.boolean == b.boolean;
    case Kind::null: return true;
  }
  return false;
}

}  // namespace tovri
