#include <gtest/gtest.h>

#include <string>

#include "hook/byte_search.hpp"

namespace {

// The search works in vectors of 16 and 32 bytes from the end: a match or a near miss at every
// offset of a text a few vectors long finds what a plain search finds.
TEST(ByteSearch, FindsTheLastMatchAtEveryOffset) {
  const std::string needle = "-title\"";
  for (const std::string& decoy :
       {std::string("-titl\""), std::string("-tatle\""), std::string("-"), std::string("\"")}) {
    for (std::size_t at = 0; at + needle.size() <= 140; ++at) {
      std::string text(140, 'x');
      text.replace(at, needle.size(), needle);
      // A decoy after the match, where the search looks first.
      if (at + needle.size() + decoy.size() < text.size())
        text.replace(text.size() - decoy.size() - (at % 5), decoy.size(), decoy);
      for (std::size_t cut : {0u, 1u, 31u}) {
        const std::string_view view = std::string_view(text).substr(0, text.size() - cut);
        SCOPED_TRACE(std::string(view));
        EXPECT_EQ(tovri::rfind_bytes(view, needle), view.rfind(needle));
      }
    }
  }
  EXPECT_EQ(tovri::rfind_bytes("-title\"", "-title\""), 0u);
  EXPECT_EQ(tovri::rfind_bytes("-title", "-title\""), std::string_view::npos);
  EXPECT_EQ(tovri::rfind_bytes(std::string(100, 'a') + "ab", "b"), 101u);
  EXPECT_EQ(tovri::rfind_bytes("", "b"), std::string_view::npos);
}

}  // namespace
