#include "hook/bounded_json.hpp"

#include <utility>
#include <vector>

namespace tovri {

namespace {

using json = nlohmann::json;

// Builds the value in place while it is read; refuses (which stops the parser at once) the first
// array or object that would open past the limit.
class BoundedBuilder final : public nlohmann::json_sax<json> {
 public:
  BoundedBuilder(json& root, std::size_t max_depth) : root_(root), max_depth_(max_depth) {
    open_.reserve(max_depth < 64 ? max_depth : 64);
  }

  bool null() override { return add(nullptr) != nullptr; }
  bool boolean(bool v) override { return add(v) != nullptr; }
  bool number_integer(number_integer_t v) override { return add(v) != nullptr; }
  bool number_unsigned(number_unsigned_t v) override { return add(v) != nullptr; }
  bool number_float(number_float_t v, const string_t& /*text*/) override {
    return add(v) != nullptr;
  }
  bool string(string_t& v) override { return add(v) != nullptr; }
  bool binary(binary_t& /*v*/) override { return false; }  // JSON text has none

  bool start_object(std::size_t /*elements*/) override { return open(json::object()); }
  bool key(string_t& k) override {
    // operator[] keeps the member in place when the key comes again: the last value counts.
    member_ = &(*open_.back())[k];
    return true;
  }
  bool end_object() override { return close(); }

  bool start_array(std::size_t /*elements*/) override { return open(json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& /*ex*/) override {
    return false;
  }

 private:
  template <class Value>
  json* add(Value&& v) {
    if (open_.empty()) {
      root_ = json(std::forward<Value>(v));
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.emplace_back(std::forward<Value>(v));
      return &parent.back();
    }
    *member_ = json(std::forward<Value>(v));
    return member_;
  }

  bool open(json&& container) {
    if (open_.size() >= max_depth_) return false;
    json* at = add(std::move(container));
    open_.push_back(at);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  std::size_t max_depth_;
  std::vector<json*> open_;  // the arrays and objects not yet closed, innermost last
  json* member_ = nullptr;   // where the next value of the innermost object goes
};

}  // namespace

std::optional<json> parse_bounded_json(std::string_view text, std::size_t max_depth) {
  json value;
  BoundedBuilder builder(value, max_depth);
  // Strict: the value must be followed by nothing but white space.
  if (!json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, false))
    return std::nullopt;
  return std::optional<json>(std::move(value));
}

}  // namespace tovri
