/*
 * Checks the one-line message a later start sends to the first. second_start_message encodes the
 * arguments and working folder as one newline-ended JSON line. parse_second_start_message gives
 * them back, or nothing when the line lacks the newline, the fields or their types, or is over
 * SECOND_START_MESSAGE_MAX.
 */
#include <gtest/gtest.h>

#include "shell/single_instance_message.hpp"

namespace {

using tovri::parse_second_start_message;
using tovri::second_start_message;

TEST(SecondStartMessage, RoundTrip) {
  tovri::SecondStart start{{"/opt/tovri/tovri", "--flag", "한글 인자", ""}, "/home/나/work"};
  const std::string line = second_start_message(start);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);  // one line, whatever the arguments hold
  auto back = parse_second_start_message(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->args, start.args);
  EXPECT_EQ(back->cwd, start.cwd);

  // A newline inside an argument is escaped, so the message stays one line.
  auto odd = parse_second_start_message(second_start_message({{"a\nb", "\xff"}, "/"}));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->args[0], "a\nb");
  EXPECT_EQ(odd->args[1], "\xEF\xBF\xBD");  // bad bytes replaced, the start still handed over
}

TEST(SecondStartMessage, RefusesWhatIsNotOne) {
  // The well-formed object with no trailing newline is refused as well.
  for (const char* line : {"", "\n", "{}\n", "[]\n", R"({"args":[],"cwd":"/"})",
                           R"({"args":"a","cwd":"/"})"
                           "\n",
                           R"({"args":[1],"cwd":"/"})"
                           "\n",
                           R"({"args":[],"cwd":5})"
                           "\n",
                           "not json\n"}) {
    EXPECT_FALSE(parse_second_start_message(line)) << line;
  }
  // An argument of SECOND_START_MESSAGE_MAX bytes alone, plus the JSON around it, makes the line
  // longer than the limit.
  std::string huge = R"({"args":[")" + std::string(tovri::SECOND_START_MESSAGE_MAX, 'a') +
                     R"("],"cwd":"/"})"
                     "\n";
  EXPECT_FALSE(parse_second_start_message(huge));
}

}  // namespace
