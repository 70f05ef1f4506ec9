/*
 * Checks that locale names become language tags: the codeset after a dot and the modifier after @
 * are dropped, the underscore turns into a hyphen and case is normalised, while C, POSIX and
 * malformed names give an empty text.
 */
#include <gtest/gtest.h>

#include "shell/language_tags.hpp"

namespace {

TEST(LanguageTags, FromLocaleNames) {
  struct Case {
    const char* locale;
    const char* tag;
  };
  const Case cases[] = {
      {"ko_KR.UTF-8", "ko-KR"},
      {"ko_KR", "ko-KR"},
      {"ko", "ko"},
      {"en_US@euro", "en-US"},
      {"de_DE.UTF-8@euro", "de-DE"},
      {"EN_us", "en-US"},
      {"es_419", "es-419"},
      {"ast_ES", "ast-ES"},
      {"C", ""},
      {"POSIX", ""},
      {"C.UTF-8", ""},
      {"", ""},
      {"k", ""},
      {"ko_KR_extra", ""},
      {"1a_KR", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tovri::language_tag(c.locale), c.tag) << c.locale;
}

TEST(LanguageTags, ListKeepsPreferenceOrderWithoutRepeats) {
  // What g_get_language_names() gives under LANG=ko_KR.UTF-8.
  const std::vector<std::string> names{"ko_KR.UTF-8", "ko_KR", "ko.UTF-8", "ko", "C"};
  // ko.UTF-8 and ko both give ko, which is kept once, and C gives nothing, so it is left out of
  // the list.
  EXPECT_EQ(tovri::language_tags(names), (std::vector<std::string>{"ko-KR", "ko"}));
  EXPECT_EQ(tovri::language_tags({"C"}), std::vector<std::string>{});
}

}  // namespace
