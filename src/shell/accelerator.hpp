#pragma once
// Key combinations as the pages name them: "CommandOrControl+Alt+P", "Shift+F5".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovri {

struct Accelerator {
  std::uint32_t modifiers = 0;  // GLOBAL_KEY_ bits
  std::string keysym;           // the key's X keysym name: "p", "5", "F5", "space"
};

// Nothing when the text does not parse: an unknown modifier or key, no key, two keys, a modifier
// twice. Names are matched without regard to case; "CommandOrControl" is Control here.
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace tovri
