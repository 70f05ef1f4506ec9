// Launch at login: the desktop entry's quoting and reading, and the entry (Linux) or Run value
// (Windows) written, read back and removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/autostart.hpp"
#include "platform/desktop_entry.hpp"
#include "platform/path_text.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

// desktop_exec_value quotes the path, doubles each %, puts a backslash before each double quote, $
// and backtick, then doubles every backslash for the string value; a newline becomes the two
// characters backslash and n, while spaces, semicolons and ~ pass inside the quotes.
TEST(DesktopEntry, ExecQuotesEveryReservedCharacter) {
  struct Case {
    std::string program;
    std::string exec;
  };
  const Case cases[] = {
      {"/usr/bin/tovri", R"("/usr/bin/tovri")"},
      {"/opt/My Apps/tovri", R"("/opt/My Apps/tovri")"},
      {"/opt/100%/tovri", R"("/opt/100%%/tovri")"},
      {"/opt/a\"b/tovri", R"("/opt/a\\"b/tovri")"},
      {"/opt/$HOME`x`/tovri", R"("/opt/\\$HOME\\`x\\`/tovri")"},
      // A backslash: escaped for the quoting, then both for the string value.
      {"/opt/a\\b/tovri", R"("/opt/a\\\\b/tovri")"},
      {"/opt/a\nb/tovri", R"("/opt/a\nb/tovri")"},
      {"/opt/;rm -rf ~;/tovri", R"("/opt/;rm -rf ~;/tovri")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tovri::desktop_exec_value(c.program), c.exec) << c.program;
    // Reading a full entry back must undo both layers of escaping and give the exact program path,
    // not hidden.
    const auto facts =
        tovri::read_desktop_entry(tovri::autostart_desktop_entry("Tovri", c.program, "tovri"));
    EXPECT_EQ(facts.program, c.program) << "read back";
    EXPECT_FALSE(facts.hidden);
  }
}

// read_desktop_entry looks only in the [Desktop Entry] group, takes the first word of the first
// Exec, quoted or bare, tolerates CRLF and spaces around =, and reads Hidden=true.
TEST(DesktopEntry, ReadsTheMainGroupOnly) {
  struct Case {
    const char* text;
    std::optional<std::string> program;
    bool hidden;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nExec=/usr/bin/tovri %U\nHidden=true\n", "/usr/bin/tovri", true},
      {"[Desktop Entry]\r\nExec = /usr/bin/tovri\r\nHidden=false\r\n", "/usr/bin/tovri", false},
      {"# c\n[Desktop Action x]\nExec=/other\n[Desktop Entry]\nExec=\"/a b\"\n", "/a b", false},
      {"[Desktop Entry]\nExec=/first\nExec=/second\n", "/first", false},
      {"[Desktop Entry]\nExec=\"/never closed\n", std::nullopt, false},
      {"[Desktop Entry]\nExec=%U\n", std::nullopt, false},
      {"[Other]\nExec=/usr/bin/tovri\nHidden=true\n", std::nullopt, false},
      {"", std::nullopt, false},
  };
  // An unclosed quote, an Exec holding only a field code, a missing main group and empty text all
  // give no program and not hidden.
  for (const auto& c : cases) {
    const auto facts = tovri::read_desktop_entry(c.text);
    EXPECT_EQ(facts.program, c.program) << c.text;
    EXPECT_EQ(facts.hidden, c.hidden) << c.text;
  }
}

#ifndef _WIN32

// Points XDG_CONFIG_HOME at a fresh temporary folder while the object lives, so the entry lands at
// <temp>/autostart/<id>.desktop.
struct ConfigHome {
  tovri::test::TempDir dir;
  tovri::test::ScopedEnv env{"XDG_CONFIG_HOME", dir.path.c_str()};
  fs::path entry() const { return dir.path / "autostart" / "com.example.test.desktop"; }
};

TEST(Autostart, EntryWrittenReadAndRemoved) {
  ConfigHome home;
  // The path has a space and a %, so the written Exec needs quoting and %% while the comparison
  // uses the raw path.
  const tovri::AutostartTarget target{"com.example.test", "Tovri", "/opt/My Apps/100%/tovri"};
  EXPECT_FALSE(tovri::autostart_enabled(target));
  EXPECT_TRUE(tovri::disable_autostart(target).ok()) << "nothing to remove is success";

  ASSERT_TRUE(tovri::enable_autostart(target).ok());
  EXPECT_EQ(tovri::test::read_file(home.entry()),
            tovri::autostart_desktop_entry("Tovri", "/opt/My Apps/100%/tovri", "com.example.test"));
  // No .tovri-tmp file may be left beside the entry after writing.
  EXPECT_FALSE(fs::exists(home.entry().string() + ".tovri-tmp"));
  EXPECT_TRUE(tovri::autostart_enabled(target));

  // Another program's entry under our name, or one switched off, is not ours enabled.
  const tovri::AutostartTarget moved{"com.example.test", "Tovri", "/elsewhere/tovri"};
  // autostart_enabled compares the entry's program with the target's, so the same id with another
  // path reads as off.
  EXPECT_FALSE(tovri::autostart_enabled(moved));
  tovri::test::write_file(home.entry(), tovri::autostart_desktop_entry(
                                            "Tovri", target.program.string(), "com.example.test") +
                                            "Hidden=true\n");
  EXPECT_FALSE(tovri::autostart_enabled(target));

  // An unrelated entry in the same folder must survive disable.
  tovri::test::write_file(home.dir.path / "autostart" / "other.desktop", "[Desktop Entry]\n");
  ASSERT_TRUE(tovri::disable_autostart(target).ok());
  EXPECT_FALSE(fs::exists(home.entry()));
  EXPECT_TRUE(fs::exists(home.dir.path / "autostart" / "other.desktop"));
  EXPECT_FALSE(tovri::autostart_enabled(target));
}

// The entry is named in the user's language, shows the program's icon, and names the program in
// TryExec as a plain string (no Exec quoting), so a desktop skips it once the program is gone.
TEST(Autostart, EntryNamedInTheUsersLanguageWithIconAndTryExec) {
  ConfigHome home;
  // The id also becomes the Icon value, and TryExec carries the raw path while only Exec is quoted
  // and %-doubled.
  tovri::AutostartTarget target{"com.example.test", "토브리", "/opt/My Apps/100%/tovri"};
  ASSERT_TRUE(tovri::enable_autostart(target).ok());
  EXPECT_EQ(tovri::test::read_file(home.entry()),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=토브리\n"
            "Icon=com.example.test\nTryExec=/opt/My Apps/100%/tovri\n"
            "Exec=\"/opt/My Apps/100%%/tovri\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  // Enabling again with another name rewrites the existing entry rather than failing.
  target.entry_name = "Tovri";
  ASSERT_TRUE(tovri::enable_autostart(target).ok());
  const std::string text = tovri::test::read_file(home.entry());
  EXPECT_NE(text.find("\nName=Tovri\n"), std::string::npos) << text;
  EXPECT_TRUE(tovri::autostart_enabled(target));
}

TEST(Autostart, RelativeConfigHomeFallsBackToTheHomeFolder) {
  tovri::test::TempDir home;
  tovri::test::ScopedEnv env_home{"HOME", home.path.c_str()};
  // A relative XDG_CONFIG_HOME is ignored, so the entry goes under $HOME/.config.
  tovri::test::ScopedEnv env_config{"XDG_CONFIG_HOME", "relative/config"};
  const tovri::AutostartTarget target{"com.example.test", "Tovri", "/usr/bin/tovri"};
  ASSERT_TRUE(tovri::enable_autostart(target).ok());
  EXPECT_TRUE(fs::exists(home.path / ".config" / "autostart" / "com.example.test.desktop"));
}

TEST(Autostart, AFailedWriteIsReported) {
  ConfigHome home;
  // A plain file where the autostart folder belongs makes the write fail, and the error text must
  // name autostart.
  tovri::test::write_file(home.dir.path / "autostart", "a file where the folder should be");
  const auto error = tovri::enable_autostart({"com.example.test", "Tovri", "/usr/bin/tovri"});
  ASSERT_FALSE(error.ok());
  EXPECT_NE(error.error().find("autostart"), std::string::npos) << error.error();
}

#else

// A random suffix keeps each run's value apart, since this test writes the real per-user Run key.
std::string unique_name() {
  std::random_device rd;
  return "TovriTest" + std::to_string(rd());
}

TEST(Autostart, RunValueWrittenReadAndRemoved) {
  const std::string name = unique_name();
  const tovri::AutostartTarget target{"com.example.test", name,
                                      tovri::path_from_utf8("C:\\Program Files\\Tovri\\tovri.exe")};
  EXPECT_FALSE(tovri::autostart_enabled(target));
  EXPECT_TRUE(tovri::disable_autostart(target).ok());
  ASSERT_TRUE(tovri::enable_autostart(target).ok());
  EXPECT_TRUE(tovri::autostart_enabled(target));
  // Windows file names ignore case; another program is not ours.
  EXPECT_TRUE(tovri::autostart_enabled(
      {"", name, tovri::path_from_utf8("c:\\program files\\tovri\\TOVRI.EXE")}));
  EXPECT_FALSE(tovri::autostart_enabled({"", name, tovri::path_from_utf8("C:\\Other\\tovri.exe")}));

  wchar_t value[512];
  // RegGetValueW takes the buffer size in bytes, here 1024, and writes back how many it used.
  DWORD size = sizeof(value);
  // Widening byte by byte is enough because unique_name gives only ASCII.
  const std::wstring wname(name.begin(), name.end());
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                         wname.c_str(), RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  // The Run value holds the program path in double quotes.
  EXPECT_EQ(std::wstring(value), L"\"C:\\Program Files\\Tovri\\tovri.exe\"");

  ASSERT_TRUE(tovri::disable_autostart(target).ok());
  EXPECT_FALSE(tovri::autostart_enabled(target));
}

#endif

}  // namespace
