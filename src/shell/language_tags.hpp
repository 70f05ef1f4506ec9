#pragma once
// The web views' preferred languages from the user's locale names.
#include <string>
#include <string_view>
#include <vector>

namespace tovri {

// One locale name as a BCP 47 language tag: "ko_KR.UTF-8" gives "ko-KR", "en_US@euro" "en-US",
// "de" "de"; nothing (empty) for "C", "POSIX" and names that are not locales.
std::string language_tag(std::string_view locale);

// The tags of `locales` (most preferred first, as g_get_language_names() lists them), without
// repeats and without the "C" fallback.
std::vector<std::string> language_tags(const std::vector<std::string>& locales);

}  // namespace tovri
