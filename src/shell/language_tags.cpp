/*
 * Turns locale names such as "pt_BR.UTF-8" into language tags such as "pt-BR": the language is
 * lowercased, the territory uppercased, and both are joined by a hyphen. A malformed name yields
 * an empty tag, which language_tags drops, along with repeats, while keeping the first-seen order.
 */
#include "shell/language_tags.hpp"

#include <algorithm>

namespace tovri {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_alpha(c) || (c >= '0' && c <= '9'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string language_tag(std::string_view locale) {
  // language[_territory][.codeset][@modifier]: the codeset and modifier say nothing of language.
  locale = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
  const auto underscore = locale.find('_');
  std::string_view language = locale.substr(0, underscore);
  std::string_view territory =
      underscore == std::string_view::npos ? std::string_view() : locale.substr(underscore + 1);

  // Refuses "C" (one letter) and "POSIX" (five letters).
  if (language.size() < 2 || language.size() > 3 ||
      !std::all_of(language.begin(), language.end(), is_alpha)) {
    return {};
  }
  std::string tag;
  for (char c : language) tag += lower(c);
  if (!territory.empty()) {
    // Digits pass, so "es_419" gives "es-419".
    if (territory.size() > 3 || !std::all_of(territory.begin(), territory.end(), is_alnum)) {
      return {};
    }
    tag += '-';
    for (char c : territory) tag += upper(c);
  }
  return tag;
}

std::vector<std::string> language_tags(const std::vector<std::string>& locales) {
  std::vector<std::string> tags;
  for (const auto& locale : locales) {
    std::string tag = language_tag(locale);
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
      tags.push_back(std::move(tag));
    }
  }
  return tags;
}

}  // namespace tovri
