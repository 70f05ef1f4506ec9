#include <gtest/gtest.h>

#include <chrono>

#include "hook/bounded_json.hpp"

using nlohmann::json;

namespace {

std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(BoundedJson, ReadsWhatFitsAndRefusesTheRest) {
  struct Case {
    std::string text;
    std::size_t max_depth;
    std::optional<json> want;
  };
  const Case cases[] = {
      {"7", 0, json(7)},
      {" \t\r\n\"s\"\n", 0, json("s")},
      {"[]", 0, std::nullopt},
      {"{}", 1, json::object()},
      {nested(3, "1"), 3, json::parse(nested(3, "1"))},
      {nested(4, "1"), 3, std::nullopt},
      // Depth counts nesting, not how many containers there are.
      {"[[1],[2],{\"a\":[3]},[[4]]]", 3, json::parse("[[1],[2],{\"a\":[3]},[[4]]]")},
      {"{\"a\":{\"b\":{\"c\":{}}}}", 3, std::nullopt},
      {"{\"a\":{\"b\":{\"c\":{}}}}", 4, json::parse("{\"a\":{\"b\":{\"c\":{}}}}")},
      // Every kind of value, members in byte order, the last of a repeated member counts.
      {R"({"z":null,"b":true,"n":-5,"u":18446744073709551615,"f":1.5,"s":"\u00e9\n","a":[false,{}],"b":false})",
       3,
       json::parse(
           R"({"a":[false,{}],"b":false,"f":1.5,"n":-5,"s":"é\n","u":18446744073709551615,"z":null})")},
      // Not JSON, or more than one value.
      {"", 8, std::nullopt},
      {"   ", 8, std::nullopt},
      {"{\"a\":1", 8, std::nullopt},
      {"{} {}", 8, std::nullopt},
      {"[1,]", 8, std::nullopt},
      {"1e400", 8, std::nullopt},
      {"\"\xff\"", 8, std::nullopt},
      {"// c\n1", 8, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80) + " / depth " + std::to_string(c.max_depth));
    EXPECT_EQ(tovri::parse_bounded_json(c.text, c.max_depth), c.want);
  }
}

TEST(BoundedJson, DeepTextIsRefusedWhereItPassesTheLimit) {
  // Well-formed and deep, and unclosed and deep: both stop at the limit without building the
  // rest, so they are refused as fast as a flat text of the same size is read.
  const std::size_t big = 4u * 1024 * 1024;
  const std::string deep_closed = nested(big / 2);
  const std::string deep_object = [&] {
    std::string s;
    for (std::size_t i = 0; i < big / 6; ++i) s += "{\"a\":";
    return s;
  }();
  const std::string deep_open(big, '[');
  const std::string flat = "[" + std::string(big - 4, ' ') + "1 ]";

  const auto timed = [](const std::string& text, std::size_t depth) {
    const auto start = std::chrono::steady_clock::now();
    auto value = tovri::parse_bounded_json(text, depth);
    return std::pair{value.has_value(), std::chrono::steady_clock::now() - start};
  };
  const auto [flat_ok, flat_time] = timed(flat, 256);
  EXPECT_TRUE(flat_ok);
  for (const std::string* text : {&deep_closed, &deep_object, &deep_open}) {
    const auto [ok, took] = timed(*text, 256);
    EXPECT_FALSE(ok);
    EXPECT_LE(took, flat_time + std::chrono::milliseconds(50));
  }
}

}  // namespace
