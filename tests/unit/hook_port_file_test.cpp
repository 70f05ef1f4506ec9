/*
 * Checks the text of the port file that tells hooks where the listener is, and the folder that
 * file lives in. parse_hook_port reads a decimal port and a token, and hook_port_text writes them
 * back. Outside Windows, app_data_dir follows XDG_DATA_HOME.
 */
#include <gtest/gtest.h>

#include "hook/hook_port_file.hpp"
#include "test_support.hpp"

namespace {

TEST(HookPortFile, Parse) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> port;
    const char* token;
  };
  // A port may have one leading plus and leading zeros and must fit 0 to 65535. The token is the
  // next run of non-space text, Unicode spaces included as separators; anything after it is
  // ignored, and a missing token fails.
  const Case cases[] = {
      {"8080 abc\n", 8080, "abc"},
      {"+8080 abc", 8080, "abc"},
      {"0 t", 0, "t"},
      {"65535 t", 65535, "t"},
      {"007 t", 7, "t"},
      {"\t 123\xE3\x80\x80tok\xC2\xA0more\n", 123, "tok"},  // Unicode white space separates
      {"80 tok third", 80, "tok"},
      {"80a tok", std::nullopt, nullptr},
      {"-80 tok", std::nullopt, nullptr},
      {"70000 tok", std::nullopt, nullptr},
      {"65536 tok", std::nullopt, nullptr},
      {"+ tok", std::nullopt, nullptr},
      {"++80 tok", std::nullopt, nullptr},
      {"8080", std::nullopt, nullptr},
      {"8080\n", std::nullopt, nullptr},
      {"", std::nullopt, nullptr},
      {"99999999999999999999 tok", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = tovri::parse_hook_port(c.text);
    ASSERT_EQ(got.has_value(), c.port.has_value());
    if (got) {
      EXPECT_EQ(got->port, *c.port);
      EXPECT_EQ(got->token, c.token);
    }
  }
}

TEST(HookPortFile, TextAndPath) {
  EXPECT_EQ(tovri::hook_port_text(5, "00000000000000ff"), "5 00000000000000ff\n");
  EXPECT_EQ(tovri::hook_port_path().filename(), "hook-port");
  EXPECT_EQ(tovri::hook_port_path().parent_path().filename(), "com.vandelcraftery.tovri");
}

#ifndef _WIN32
TEST(HookPortFile, DataFolderFollowsXdgDataHome) {
  tovri::test::TempDir dir;
  {
    tovri::test::ScopedEnv xdg("XDG_DATA_HOME", dir.path.c_str());
    EXPECT_EQ(tovri::app_data_dir(), dir.path / "com.vandelcraftery.tovri");
  }
  {
    // A relative XDG_DATA_HOME is ignored, and the folder falls back to .local/share under HOME.
    tovri::test::ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
    tovri::test::ScopedEnv home("HOME", dir.path.c_str());
    EXPECT_EQ(tovri::app_data_dir(), dir.path / ".local/share/com.vandelcraftery.tovri");
  }
}
#endif

}  // namespace
