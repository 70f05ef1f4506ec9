/*
 * Checks base64_encode and base64_decode against the standard vectors, bytes zero and above 127
 * included, and that decoding skips characters outside the alphabet and needs no padding.
 */
#include <gtest/gtest.h>

#include "text/base64.hpp"

namespace {

TEST(Base64, StandardVectorsBothWays) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe\x80", 4), "AP/+gA=="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(tovri::base64_encode(bytes), text);
    EXPECT_EQ(tovri::base64_decode(text), bytes) << text;
  }
}

TEST(Base64, DecodingSkipsWhatIsNotInTheAlphabet) {
  EXPECT_EQ(tovri::base64_decode("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(tovri::base64_decode("Zm8"), "fo");     // no padding
  // Five characters carry 30 bits: four give three bytes, and the last 6 bits make no byte.
  EXPECT_EQ(tovri::base64_decode("Zm9vY"), "foo");  // a lone last character gives nothing
  EXPECT_EQ(tovri::base64_decode("*-_."), "");
}

}  // namespace
