/*
 * Checks that parse_accelerator turns text such as "Ctrl+Shift+5" into modifier bits and a keysym
 * name, and that malformed text gives nothing.
 */
#include <gtest/gtest.h>

#include "platform/global_keys.hpp"
#include "shell/accelerator.hpp"

namespace tovri {
namespace {

TEST(Accelerator, ParsesModifiersAndKeys) {
  struct Case {
    const char* text;
    std::uint32_t modifiers;
    const char* keysym;
  };
  // Words are matched without regard to case, CommandOrControl counts as control, and key names
  // become keysyms: letters lowercase, Space to "space", PageDown to "Next".
  const Case cases[] = {
      {"CommandOrControl+Alt+P", GLOBAL_KEY_CONTROL | GLOBAL_KEY_ALT, "p"},
      {"commandorcontrol+alt+f", GLOBAL_KEY_CONTROL | GLOBAL_KEY_ALT, "f"},
      {"Ctrl+Shift+5", GLOBAL_KEY_CONTROL | GLOBAL_KEY_SHIFT, "5"},
      {"Super+F12", GLOBAL_KEY_SUPER, "F12"},
      {"Alt+Space", GLOBAL_KEY_ALT, "space"},
      {"Control+PageDown", GLOBAL_KEY_CONTROL, "Next"},
      {"F1", 0, "F1"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->keysym, c.keysym) << c.text;
  }
}

TEST(Accelerator, RefusesWhatDoesNotParse) {
  // Refused: no key, an empty part, more than one key, an unknown or repeated modifier, F0 or F25,
  // and a non-ASCII key.
  for (const char* text : {"", "Ctrl+Alt", "Ctrl+Alt+", "+P", "Ctrl++P", "Ctrl+P+Q", "Hyper+P",
                           "Ctrl+Ctrl+P", "Ctrl+F0", "Ctrl+F25", "Ctrl+F1x", "Ctrl+é", "Ctrl+PP"}) {
    EXPECT_FALSE(parse_accelerator(text)) << text;
  }
}

}  // namespace
}  // namespace tovri
