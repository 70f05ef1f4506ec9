// Where the pet looks for its desktop shell module and what it says when the module is wrong: a
// copy of the executable in a folder of the test's own, started without a display (Linux).
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "test_support.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const fs::path EXE = TOVRI_EXE;
const fs::path SHELL_MODULE = EXE.parent_path() / "libtovri-shell-gtk.so";
const fs::path DESKTOP_MODULE = EXE.parent_path() / "libtovri-desktop-x11.so";
const std::string FAILED = "토브리를 시작하지 못했다: ";

TEST(RuntimeModule, FoundBesideOrInLibTovriAndCheckedBeforeUse) {
  struct Case {
    const char* what;
    const char* place;        // where the module goes, relative to the executable's folder
    const fs::path* module;   // nullptr: a file that is no library at all
    std::string error_start;  // how the start failure text begins
  } cases[] = {
      {"the real module in ../lib/tovri/", "../lib/tovri", &SHELL_MODULE,
       FAILED + "화면(X11 디스플레이)에 연결하지 못했다"},
      {"a file that is no library, beside", ".", nullptr,
       FAILED + "데스크톱 셸 모듈을 불러오지 못했다: "},
      {"another module under the shell's name", ".", &DESKTOP_MODULE,
       FAILED + "데스크톱 셸 모듈의 판이 이 실행 파일과 맞지 않다\n"},
      {"no module anywhere", nullptr, nullptr,
       FAILED + "데스크톱 셸 모듈(libtovri-shell-gtk.so)을 찾지 못했다\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tovri::test::TempDir dir;
    const fs::path bin = dir.path / "bin";
    fs::create_directories(bin);
    fs::copy_file(EXE, bin / "tovri");
    if (c.place != nullptr) {
      const fs::path folder = bin / c.place;
      fs::create_directories(folder);
      if (c.module != nullptr) {
        fs::copy_file(*c.module, folder / "libtovri-shell-gtk.so");
      } else {
        tovri::test::write_file(folder / "libtovri-shell-gtk.so", "not a library\n");
      }
    }
    tovri::test::ChildOptions o;
    o.env["HOME"] = dir.path.string();
    o.env["XDG_DATA_HOME"] = (dir.path / "data").string();
    o.env["XDG_RUNTIME_DIR"] = std::nullopt;
    o.env["DISPLAY"] = std::nullopt;
    o.env["WAYLAND_DISPLAY"] = std::nullopt;
    o.env["TOVRI_DEBUG_DIR"] = std::nullopt;
    o.env["ASAN_OPTIONS"] = "detect_leaks=0";
    o.timeout = 60000ms;
    const auto r = tovri::test::run_child((bin / "tovri").string(), o);
    EXPECT_EQ(r.exit_code, 101);
    // GTK may warn first about a locale the C library lacks: the start failure is the last line.
    const auto last = r.err.rfind(FAILED);
    ASSERT_NE(last, std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(last, c.error_start.size()), c.error_start) << r.err;
  }
}

}  // namespace
