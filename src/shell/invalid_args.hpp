#pragma once
// The one text a command gives when it refuses its arguments: the key, the command and what was
// wrong (no key when the arguments as a whole are wrong). Header only: the GTK module builds it
// too, so the pages see one wording everywhere.
#include <string>
#include <string_view>

namespace tovri {

inline std::string invalid_args(std::string_view key, std::string_view command,
                                std::string_view problem) {
  std::string text = "invalid args ";
  if (!key.empty()) {
    text += '`';
    text += key;
    text += "` ";
  }
  text += "for command `";
  text += command;
  text += "`: ";
  text += problem;
  return text;
}

}  // namespace tovri
