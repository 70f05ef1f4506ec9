// The pet's start against another local user (uid 65534 through setpriv; we run as root here and
// in CI): a data folder of theirs, and their socket at the single-instance socket's name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "child_process.hpp"
#include "other_user_script.hpp"
#include "test_support.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using tovri::test::other_user_available;
using tovri::test::OtherUserScript;

const std::string EXE = TOVRI_EXE;
constexpr uid_t OTHER_USER = 65534;

// Run as the other user: listens on a Unix socket at argv[1] (open to all, as a socket someone
// meant to catch our starts would be), and on the end of its standard input reports how many
// connections came and how many bytes they sent.
const char* const CATCHER = R"(
import os, selectors, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
os.chmod(sys.argv[1], 0o777)
s.listen(8)
sel = selectors.DefaultSelector()
sel.register(s, selectors.EVENT_READ, "listen")
sel.register(sys.stdin, selectors.EVENT_READ, "stdin")
print("ready", flush=True)
conns = got = 0
while True:
    for key, _ in sel.select():
        if key.data == "stdin":
            if not os.read(0, 64):
                print(conns, got, flush=True)
                sys.exit(0)
        elif key.data == "listen":
            c, _ = s.accept()
            conns += 1
            sel.register(c, selectors.EVENT_READ, "conn")
        else:
            try:
                data = key.fileobj.recv(65536)
            except OSError:
                data = b""
            if data:
                got += len(data)
            else:
                sel.unregister(key.fileobj)
                key.fileobj.close()
)";

// A home of the test's own, reachable by the other user, and the pet's start in it without a
// display.
struct Home {
  tovri::test::TempDir dir;
  fs::path data = dir.path / "data";
  fs::path runtime = dir.path / "run";
  fs::path app_data = data / "com.vandelcraftery.tovri";

  Home() {
    fs::create_directories(app_data);
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
  }

  tovri::test::ChildResult start_pet() const {
    tovri::test::ChildOptions o;
    o.env["HOME"] = dir.path.string();
    o.env["XDG_DATA_HOME"] = data.string();
    o.env["XDG_RUNTIME_DIR"] = runtime.string();
    o.env["DISPLAY"] = std::nullopt;
    o.env["WAYLAND_DISPLAY"] = std::nullopt;
    o.env["TOVRI_DEBUG_DIR"] = std::nullopt;
    o.env["ASAN_OPTIONS"] = "detect_leaks=0";
    o.timeout = 60000ms;
    return tovri::test::run_child(EXE, o);
  }
};

TEST(LocalUsers, DataFolderOfAnotherUserIsRefused) {
  if (!other_user_available()) GTEST_SKIP() << "needs root and setpriv for another user";
  Home home;
  ASSERT_EQ(::chown(home.app_data.c_str(), OTHER_USER, OTHER_USER), 0);
  ::chmod(home.app_data.c_str(), 0777);
  auto r = home.start_pet();
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err, "토브리를 시작하지 못했다: 데이터 폴더(" + home.app_data.string() +
                       ")의 주인이 다른 사용자다\n");
  struct stat st {};
  ASSERT_EQ(::stat(home.app_data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  EXPECT_EQ(st.st_uid, OTHER_USER);
  EXPECT_TRUE(fs::is_empty(home.app_data));
}

// Without a display the pet ends at the desktop shell, after the single-instance guard: 101 then
// shows the start did not hand itself over (that ends with 0).
TEST(LocalUsers, AnotherUsersInstanceSocketGetsNothing) {
  if (!other_user_available()) GTEST_SKIP() << "needs root and setpriv for another user";
  struct Case {
    const char* what;
    mode_t runtime_mode;
    bool runtime_ours;   // given back to us (0700) once the other user's socket is in it
    const char* report;  // what reached the other user: "<connections> <bytes>"
  } cases[] = {
      // Not used at all: the socket goes in the data folder.
      {"a shared runtime folder", 01777, false, "0 0\n"},
      // Used, but the answering peer is not us: nothing is sent.
      {"our runtime folder holding another user's socket", 0700, true, "1 0\n"},
  };
  for (const auto& c : cases) {
    Home home;
    ::chmod(home.runtime.c_str(), c.runtime_mode);
    if (c.runtime_ours) ASSERT_EQ(::chown(home.runtime.c_str(), OTHER_USER, OTHER_USER), 0);
    const fs::path socket = home.runtime / "com.vandelcraftery.tovri.sock";
    OtherUserScript catcher(CATCHER, {socket.string()});
    ASSERT_EQ(catcher.line(), "ready\n") << c.what;
    if (c.runtime_ours) {
      ASSERT_EQ(::chown(home.runtime.c_str(), 0, 0), 0);
      ::chmod(home.runtime.c_str(), 0700);
    }
    auto r = home.start_pet();
    EXPECT_EQ(r.exit_code, 101) << c.what << "\n" << r.err;
    EXPECT_EQ(catcher.report(), c.report) << c.what;
    EXPECT_TRUE(fs::exists(fs::symlink_status(socket))) << c.what << ": their socket is left alone";
  }
}

}  // namespace
