/*
 * Turns accelerator text such as "Shift+F5" into a set of modifier bits and one X keysym name.
 * parse_accelerator splits the text on '+' and lowers each part. It then tries each part as a
 * modifier through modifier() and, failing that, as a key through key(). The key must come last
 * and appear only once.
 */
#include "shell/accelerator.hpp"

#include <array>
#include <utility>

#include "platform/global_keys.hpp"

namespace tovri {

namespace {

// Lowers ASCII only: bytes outside 'A'..'Z', UTF-8 bytes included, pass through unchanged, so a
// name matches only in its ASCII spelling.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Several spellings share one bit, so "Ctrl+Control" sets Control twice and the caller refuses it.
std::optional<std::uint32_t> modifier(const std::string& name) {
  static const std::array<std::pair<const char*, std::uint32_t>, 11> names{{
      {"shift", GLOBAL_KEY_SHIFT},
      {"control", GLOBAL_KEY_CONTROL},
      {"ctrl", GLOBAL_KEY_CONTROL},
      {"commandorcontrol", GLOBAL_KEY_CONTROL},
      {"cmdorctrl", GLOBAL_KEY_CONTROL},
      {"alt", GLOBAL_KEY_ALT},
      {"option", GLOBAL_KEY_ALT},
      {"super", GLOBAL_KEY_SUPER},
      {"meta", GLOBAL_KEY_SUPER},
      {"command", GLOBAL_KEY_SUPER},
      {"cmd", GLOBAL_KEY_SUPER},
  }};
  for (const auto& [n, bit] : names) {
    if (name == n) return bit;
  }
  return std::nullopt;
}

std::optional<std::string> key(const std::string& name) {
  if (name.size() == 1 &&
      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
    return name;
  // Function keys are "f" and one or two digits, 1 to 24, with no leading zero. "f5" gives "F5";
  // "f05", "f0", "f25" and "f1x" give nothing.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return std::nullopt;
      n = n * 10 + (name[i] - '0');
    }
    if (n >= 1 && n <= 24 && name[1] != '0') return "F" + std::to_string(n);
    return std::nullopt;
  }
  // Aliases such as "esc" and "escape" give the same keysym name.
  static const std::array<std::pair<const char*, const char*>, 17> names{{
      {"space", "space"},
      {"tab", "Tab"},
      {"enter", "Return"},
      {"return", "Return"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Prior"},
      {"pagedown", "Next"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
  }};
  for (const auto& [n, sym] : names) {
    if (name == n) return std::string(sym);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator out;
  bool has_key = false;
  std::size_t start = 0;
  for (;;) {
    // With no '+' left, the rest of the text is the last part. A leading, trailing or doubled '+',
    // or empty text, gives an empty part, and the parse fails.
    const std::size_t plus = text.find('+', start);
    const std::string part = lower(
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    // Refusing any part after the key keeps the key last: "P+Shift" fails at "shift".
    if (part.empty() || has_key) return std::nullopt;
    if (auto bit = modifier(part)) {
      // A modifier already set, even under another spelling, fails the whole parse.
      if (out.modifiers & *bit) return std::nullopt;
      out.modifiers |= *bit;
    } else if (auto sym = key(part)) {
      out.keysym = *sym;
      has_key = true;
    } else {
      return std::nullopt;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Text made only of modifiers, such as "Shift+Alt", names no key and gives nothing.
  if (!has_key) return std::nullopt;
  return out;
}

}  // namespace tovri
