// The JSON document model: reader errors with their offsets, round trips, the
// object operations and the writer's layout.
#include <gtest/gtest.h>

#include <random>

#include "json/json_value.hpp"
#include "text/utf8.hpp"

using tovri::JsonValue;
using tovri::parse_document;

namespace {

// The document, or a test failure with the error text.
JsonValue read_ok(std::string_view text) {
  auto r = parse_document(text);
  if (!r) {
    ADD_FAILURE() << "unexpected error for [" << text << "]: " << r.error();
    return JsonValue::null();
  }
  return std::move(r).value();
}

std::string pretty(const JsonValue& v) {
  std::string out;
  tovri::write_value_pretty(out, v, 0);
  return out;
}

// Read and written back in the writer's layout.
std::string round_trip(std::string_view text) { return pretty(read_ok(text)); }

TEST(JsonReader, ErrorTextsWithByteOffsets) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "JSON 이 중간에 끝났다"},
      {" \t\r\n ", "JSON 이 중간에 끝났다"},
      {"[1,", "JSON 이 중간에 끝났다"},
      {"\xEF\xBB\xBF{}", "0번째 글자를 읽을 수 없다"},
      {"{} x", "3번째 글자 뒤에 남은 내용이 있다"},
      {"truex", "4번째 글자 뒤에 남은 내용이 있다"},
      {"[1,]", "3번째 글자를 읽을 수 없다"},
      {"[1 2]", "3번째 글자에서 ']' 를 기대했다"},
      {"[1", "2번째 글자에서 ']' 를 기대했다"},
      {"{\"a\" 1}", "5번째 글자에서 ':' 를 기대했다"},
      {"{a:1}", "1번째 글자에서 '\"' 를 기대했다"},
      {"{\"a\":1,}", "7번째 글자에서 '\"' 를 기대했다"},
      {"{\"a\":1", "6번째 글자에서 '}' 를 기대했다"},
      {"[\"가\" x]", "7번째 글자에서 ']' 를 기대했다"},
      {"tru", "3번째 글자에서 'e' 를 기대했다"},
      {"nul!", "3번째 글자에서 'l' 를 기대했다"},
      {"fals", "4번째 글자에서 'e' 를 기대했다"},
      {"[x]", "1번째 글자를 읽을 수 없다"},
      {"\"abc", "문자열이 닫히지 않았다"},
      {"\"abc\\", "이스케이프가 끝났다"},
      {"\"\\x\"", "알 수 없는 이스케이프"},
      {"\"\\u12", "\\u 뒤가 짧다"},
      {"\"\\u12\"", "\\u 뒤가 짧다"},
      {"\"\\uD83D\\u12\"", "\\u 뒤가 짧다"},
      {"\"\\u12G4\"", "invalid digit found in string"},
      {"\"\\u+041\"", "invalid digit found in string"},
      {"\"\\u 123\"", "invalid digit found in string"},
      {"\"\\u가\"", "invalid digit found in string"},   // three bytes and the quote
      {"\"\\u1가\"", "invalid digit found in string"},  // 1 and a whole character
      {"\"\\u1\xF0\x9F\x98\x80\"", "incomplete utf-8 byte sequence from index 1"},
      {"\"\\u12가\"", "incomplete utf-8 byte sequence from index 2"},
      {"\"\\u123가\"", "incomplete utf-8 byte sequence from index 3"},
      {"\"\\u\xF0\x9F\x98\x80\"", "invalid digit found in string"},  // one whole character
      {"\"\\uD83D\\uZZZZ\"", "invalid digit found in string"},
  };
  for (const auto& [text, error] : cases) {
    auto r = parse_document(text);
    ASSERT_FALSE(r.ok()) << "no error for [" << text << "]";
    EXPECT_EQ(r.error(), error) << "for [" << text << "]";
  }
}

TEST(JsonReader, WhiteSpaceAroundTheDocument) {
  EXPECT_TRUE(read_ok("{}\n").is_object());
  EXPECT_TRUE(read_ok(" \r\n\t[ ]\t").is_array());
  // Vertical tab and form feed are not JSON white space.
  EXPECT_EQ(parse_document("\v{}").error(), "0번째 글자를 읽을 수 없다");
}

TEST(JsonReader, TooDeepNestingIsAnErrorNotACrash) {
  std::string deep(100000, '[');
  EXPECT_EQ(parse_document(deep).error(), "512번째 글자에서 중첩이 너무 깊다");
  std::string fine =
      std::string(tovri::MAX_JSON_DEPTH, '[') + std::string(tovri::MAX_JSON_DEPTH, ']');
  EXPECT_TRUE(read_ok(fine).is_array());
}

TEST(JsonReader, NumbersStayTheirText) {
  for (std::string n : {"1e2", "1E+2", "-0.50", "00", "-", "1.0", "e", "+", "5"}) {
    JsonValue v = read_ok("[" + n + "]");
    ASSERT_EQ(v.elements.size(), 1u);
    EXPECT_EQ(v.elements[0].kind, JsonValue::Kind::number);
    EXPECT_EQ(v.elements[0].text, n);
    EXPECT_EQ(round_trip(n), n);
  }
  EXPECT_FALSE(tovri::json_equal(read_ok("1.0"), read_ok("1")));
}

TEST(JsonReader, EscapesAndSurrogates) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\uDE00")", "\xEF\xBF\xBD"},
      {R"("\uD83D")", "\xEF\xBF\xBD"},
      {R"("\uD83D\u0041")",
       "\xEF\xBF\xBD"
       "A"},
      {R"("\uD83Dx")",
       "\xEF\xBF\xBD"
       "x"},
      {R"("\uD83D\n")",
       "\xEF\xBF\xBD"
       "\n"},
      // The second high surrogate starts a pair of its own.
      {R"("\uD83D\uD83D\uDE00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("\uD83D\uD83D")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {R"("\u00E9")", "\xC3\xA9"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\/\\\"\b\f\n\r\t")", "/\\\"\b\f\n\r\t"},
      {"\"a\tb\x01\"", "a\tb\x01"},
  };
  for (const auto& [text, value] : cases) {
    JsonValue v = read_ok(text);
    EXPECT_EQ(v.kind, JsonValue::Kind::string) << text;
    EXPECT_EQ(v.text, value) << text;
  }
}

TEST(JsonWriter, StringsWithTheWritersEscapesOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
      {R"("\u00E9")", "\"\xC3\xA9\""},
      {R"("\/")", R"("/")"},
      {"\"a\tb\"", R"("a\tb")"},
      {"\"\x01\x1F\x7F\"", "\"\\u0001\\u001f\x7F\""},
      {R"("\u0000\b\f\n\r")", R"("\u0000\b\f\n\r")"},
      {R"("q\"b\\")", R"("q\"b\\")"},
      {R"("\u000B")", R"("\u000b")"},
  };
  for (const auto& [text, written] : cases) EXPECT_EQ(round_trip(text), written) << text;
}

TEST(JsonWriter, ThePartsExample) {
  EXPECT_EQ(round_trip(R"({"a":[1,{"b":null}],"c":{},"d":"x"})"),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {\n"
            "      \"b\": null\n"
            "    }\n"
            "  ],\n"
            "  \"c\": {},\n"
            "  \"d\": \"x\"\n"
            "}");
  EXPECT_EQ(round_trip("[true,false,null,[],{}]"), "[\n  true,\n  false,\n  null,\n  [],\n  {}\n]");
  EXPECT_EQ(round_trip(" \"s\" "), "\"s\"");
}

TEST(JsonWriter, OwnLayoutReadsBackToTheSameText) {
  const std::string text =
      "{\n"
      "  \"k\": \"\xEA\xB0\x80\\n\\\"\\u0001\",\n"
      "  \"n\": [\n"
      "    1e2,\n"
      "    -0.50\n"
      "  ],\n"
      "  \"o\": {\n"
      "    \"o\": {}\n"
      "  }\n"
      "}";
  EXPECT_EQ(round_trip(text), text);
}

TEST(JsonObject, RepeatedKeysStayEntries) {
  JsonValue v = read_ok(R"({"a":1,"b":0,"a":2})");
  ASSERT_EQ(v.members.size(), 3u);
  ASSERT_NE(tovri::object_get(v, "a"), nullptr);
  EXPECT_EQ(tovri::object_get(v, "a")->text, "1");
  EXPECT_EQ(pretty(v), "{\n  \"a\": 1,\n  \"b\": 0,\n  \"a\": 2\n}");

  tovri::object_set(v, "a", JsonValue::number("3"));
  EXPECT_EQ(pretty(v), "{\n  \"a\": 3,\n  \"b\": 0,\n  \"a\": 2\n}");

  tovri::object_set(v, "a", std::nullopt);
  EXPECT_EQ(pretty(v), "{\n  \"b\": 0,\n  \"a\": 2\n}");

  tovri::object_set(v, "c", JsonValue::string("new"));
  EXPECT_EQ(pretty(v), "{\n  \"b\": 0,\n  \"a\": 2,\n  \"c\": \"new\"\n}");

  tovri::object_set(v, "missing", std::nullopt);
  EXPECT_EQ(v.members.size(), 3u);
  EXPECT_EQ(tovri::object_get(v, "missing"), nullptr);
}

TEST(JsonObject, OperationsOnOtherKindsDoNothing) {
  JsonValue arr = read_ok("[1]");
  tovri::object_set(arr, "a", JsonValue::null());
  EXPECT_EQ(pretty(arr), "[\n  1\n]");
  EXPECT_EQ(tovri::object_get(arr, "a"), nullptr);
  EXPECT_EQ(tovri::object_get(read_ok("\"a\""), "a"), nullptr);
}

TEST(JsonObject, EqualityIsOrderedAndExact) {
  EXPECT_TRUE(tovri::json_equal(read_ok(R"({"a":[1,"x",null,true]})"),
                                read_ok(R"({ "a" : [1, "x", null, true] })")));
  EXPECT_FALSE(tovri::json_equal(read_ok(R"({"a":1,"b":2})"), read_ok(R"({"b":2,"a":1})")));
  EXPECT_FALSE(tovri::json_equal(read_ok("[1,2]"), read_ok("[1]")));
  EXPECT_FALSE(tovri::json_equal(read_ok("true"), read_ok("false")));
  EXPECT_FALSE(tovri::json_equal(read_ok("\"1\""), read_ok("1")));
  EXPECT_FALSE(tovri::json_equal(read_ok("{}"), read_ok("[]")));
  EXPECT_TRUE(tovri::json_equal(read_ok("null"), read_ok("null")));
}

TEST(JsonObject, CopiesAreDeep) {
  JsonValue a = read_ok(R"({"h":{"x":[1]}})");
  JsonValue b = a;
  tovri::object_set(b.members[0].value, "x", JsonValue::string("changed"));
  EXPECT_EQ(pretty(a), "{\n  \"h\": {\n    \"x\": [\n      1\n    ]\n  }\n}");
  EXPECT_FALSE(tovri::json_equal(a, b));
}

// Random trees: written, read back and written again give the same bytes and an equal tree.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  JsonValue value(int depth) {
    switch (pick(depth > 4 ? 4 : 6)) {
      case 0: return JsonValue::string(text());
      case 1: {
        static const std::string chars = "+-0123456789.eE";
        std::string n;
        for (std::size_t i = 0, len = 1 + pick(6); i < len; ++i) n += chars[pick(chars.size())];
        return JsonValue::number(n);
      }
      case 2: return JsonValue::boolean_value(pick(2) == 1);
      case 3: return JsonValue::null();
      case 4: {
        JsonValue a = JsonValue::array();
        for (std::size_t i = 0, n = pick(5); i < n; ++i) a.elements.push_back(value(depth + 1));
        return a;
      }
      default: {
        JsonValue o = JsonValue::object();
        for (std::size_t i = 0, n = pick(5); i < n; ++i) {
          // Repeated keys now and then.
          std::string key = pick(4) == 0 && !o.members.empty() ? o.members[0].key : text();
          o.members.push_back({key, value(depth + 1)});
        }
        return o;
      }
    }
  }

 private:
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  std::string text() {
    static const char32_t pool[] = {'a',  'Z',  ' ',    '"',    '\\',    '/',     '\b',
                                    '\t', '\n', '\f',   '\r',   0x00,    0x01,    0x1F,
                                    0x7F, 0xE9, 0xAC00, 0xFFFD, 0x1F600, 0x10FFFF};
    std::string s;
    for (std::size_t i = 0, n = pick(8); i < n; ++i) {
      tovri::append_utf8(s, pool[pick(std::size(pool))]);
    }
    return s;
  }

  std::mt19937 rng_;
};

}  // namespace

TEST(JsonDocuments, GeneratedTreesRoundTripExactly) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    Generator gen(seed);
    JsonValue tree = gen.value(0);
    const std::string first = pretty(tree);
    JsonValue back = read_ok(first);
    ASSERT_TRUE(tovri::json_equal(tree, back)) << "seed " << seed << ":\n" << first;
    ASSERT_EQ(pretty(back), first) << "seed " << seed;
  }
}
