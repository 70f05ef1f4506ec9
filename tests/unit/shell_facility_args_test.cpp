// A facility command's arguments read into its record: each kind of field, and the one
// invalid-args text naming the first argument that does not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "shell/facility.hpp"

namespace {

using nlohmann::json;

struct Record {
  std::string text;
  double number = 0;
  std::int64_t whole = 0;
  bool flag = false;
  std::optional<std::string> maybe;
  json any;
  static void read(tovri::ArgReader& r, Record& a) {
    r.take("text", a.text)
        .take("number", a.number)
        .take("whole", a.whole)
        .take("flag", a.flag)
        .take("maybe", a.maybe)
        .take("any", a.any);
  }
};

struct Call {
  std::string_view command;
  const json& args;
};

tovri::Result<Record> read(const json& args) {
  return tovri::read_args<Record>(Call{"set_thing", args});
}

const json FULL{{"text", "hi"}, {"number", 1.5},    {"whole", 7},
                {"flag", true}, {"maybe", "there"}, {"any", {1, 2}}};

TEST(FacilityArgs, ReadsEveryKindOfField) {
  auto record = read(FULL);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->text, "hi");
  EXPECT_EQ(record->number, 1.5);
  EXPECT_EQ(record->whole, 7);
  EXPECT_TRUE(record->flag);
  EXPECT_EQ(record->maybe, "there");
  EXPECT_EQ(record->any, json({1, 2}));

  // An optional field and a JSON value may be left out, or null.
  json some = FULL;
  some.erase("any");
  some["maybe"] = nullptr;
  record = read(some);
  ASSERT_TRUE(record) << record.error();
  EXPECT_FALSE(record->maybe);
  EXPECT_TRUE(record->any.is_null());
}

TEST(FacilityArgs, TheFirstFieldThatDoesNotFitIsNamedInTheOneText) {
  struct Case {
    const char* key;
    json value;  // null: left out
    const char* problem;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"text", nullptr, "expected a text"},
           {"text", 3, "expected a text"},
           {"number", "1", "expected a number"},
           {"number", std::numeric_limits<double>::infinity(), "not finite"},
           {"whole", 1.5, "expected a whole number"},
           {"flag", 1, "expected a boolean"},
           {"maybe", 4, "expected a text"},
       }) {
    json args = FULL;
    if (c.value.is_null()) {
      args.erase(c.key);
    } else {
      args[c.key] = c.value;
    }
    const auto record = read(args);
    ASSERT_FALSE(record) << c.key;
    EXPECT_EQ(record.error(), tovri::invalid_args(c.key, "set_thing", c.problem));
  }
  // Two that do not fit: the one read first is named.
  json both = FULL;
  both["flag"] = "no";
  both["number"] = "no";
  EXPECT_EQ(read(both).error(), "invalid args `number` for command `set_thing`: expected a number");
  // Arguments that are not an object read as none given.
  EXPECT_EQ(read(json(5)).error(), "invalid args `text` for command `set_thing`: expected a text");
}

}  // namespace
