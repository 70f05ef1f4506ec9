// The relay and the pet's start against another local user (uid 65534 through setpriv; we run
// as root here and in CI): a listener of theirs at a stale hook port, and files of theirs
// planted in a data folder that was open to all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "child_process.hpp"
#include "other_user_script.hpp"
#include "platform/loopback_socket.hpp"
#include "test_support.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using tovri::test::other_user_available;
using tovri::test::OtherUserScript;

const std::string EXE = TOVRI_EXE;
constexpr uid_t OTHER_USER = 65534;
const std::string TOKEN = "00000000deadbeef";

// Listens on 127.0.0.1 at a port of the system's choice, prints it, and at the end of its input
// prints how many connections came and how many bytes they sent.
const char* const SQUATTER = R"(
import os, selectors, socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
print(s.getsockname()[1], flush=True)
sel = selectors.DefaultSelector()
sel.register(s, selectors.EVENT_READ, "listen")
sel.register(sys.stdin, selectors.EVENT_READ, "stdin")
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
            data = key.fileobj.recv(65536)
            if data:
                got += len(data)
            else:
                sel.unregister(key.fileobj)
                key.fileobj.close()
)";

// Writes argv[2] into the file argv[1] as the other user and prints "done".
const char* const PLANTER = R"(
import sys
with open(sys.argv[1], "w") as f:
    f.write(sys.argv[2])
print("done", flush=True)
)";

struct DataHome {
  tovri::test::TempDir dir;
  fs::path data = dir.path / "data";
  fs::path app_data = data / "com.vandelcraftery.tovri";
  DataHome() {
    fs::create_directories(app_data);
    ::chmod(dir.path.c_str(), 0755);
    ::chmod(data.c_str(), 0755);
  }
  tovri::test::ChildResult relay() const {
    tovri::test::ChildOptions o;
    o.args = {"--tovri-hook", "claude", "start"};
    o.env["XDG_DATA_HOME"] = data.string();
    o.input = R"({"session_id":"S","cwd":"/work/secret-project"})";
    return tovri::test::run_child(EXE, o);
  }
};

TEST(OtherUserFiles, StaleHookPortTakenByAnotherUserGetsNothing) {
  if (!other_user_available()) GTEST_SKIP() << "needs root and setpriv for another user";
  DataHome home;
  OtherUserScript squatter(SQUATTER, {});
  const std::string port = squatter.line();
  ASSERT_FALSE(port.empty());
  // The file a killed pet left behind: ours, naming the port they took since.
  tovri::test::write_file(home.app_data / "hook-port",
                          port.substr(0, port.size() - 1) + " " + TOKEN + "\n");
  ::chmod((home.app_data / "hook-port").c_str(), 0600);
  auto r = home.relay();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out + r.err, "");
  // Connected (that tells whose the listener is), but not a byte of the token or the project.
  EXPECT_EQ(squatter.report(), "1 0\n");
}

TEST(OtherUserFiles, PlantedFilesOfAnOpenDataFolderAreNotUsed) {
  if (!other_user_available()) GTEST_SKIP() << "needs root and setpriv for another user";
  DataHome home;
  ::chmod(home.app_data.c_str(), 0777);
  // A listener of ours, so only the hook-port file's owner tells it is not the pet's.
  auto listener = tovri::listen_loopback(4);
  ASSERT_TRUE(listener);
  const auto port = tovri::local_port(*listener);
  ASSERT_TRUE(port);
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"prefs.json", R"({"shape":"theirs","color":"#ff00ff"})"},
           {"hook-port", std::to_string(*port) + " " + TOKEN + "\n"}}) {
    OtherUserScript planter(PLANTER, {(home.app_data / name).string(), text});
    ASSERT_EQ(planter.line(), "done\n") << name;
  }
  // Our own file that the others could write is not ours either; our private one stays.
  tovri::test::write_file(home.app_data / "stats.json", "{}");
  ::chmod((home.app_data / "stats.json").c_str(), 0666);
  tovri::test::write_file(home.app_data / "mine.json", "{}");
  ::chmod((home.app_data / "mine.json").c_str(), 0600);

  // The relay does not take the planted hook-port file for the pet's.
  EXPECT_EQ(home.relay().exit_code, 0);
  ASSERT_TRUE(tovri::set_nonblocking(*listener));
  EXPECT_FALSE(tovri::accept_connection(*listener)) << "the relay connected to the planted port";

  tovri::test::ChildOptions o;
  o.env["HOME"] = home.dir.path.string();
  o.env["XDG_DATA_HOME"] = home.data.string();
  o.env["XDG_RUNTIME_DIR"] = std::nullopt;
  o.env["DISPLAY"] = std::nullopt;
  o.env["WAYLAND_DISPLAY"] = std::nullopt;
  o.env["TOVRI_DEBUG_DIR"] = std::nullopt;
  o.env["ASAN_OPTIONS"] = "detect_leaks=0";
  o.timeout = 20000ms;
  // Without a display the start ends at the desktop shell, after the folder was made safe.
  auto r = tovri::test::run_child(EXE, o);
  EXPECT_EQ(r.exit_code, 101) << r.err;

  struct stat st {};
  ASSERT_EQ(::stat(home.app_data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  std::set<std::string> set_aside, kept;
  for (const auto& e : fs::directory_iterator(home.app_data)) {
    const std::string name = e.path().filename().string();
    const auto mark = name.find(".damaged-");
    (mark == std::string::npos ? kept : set_aside).insert(name.substr(0, mark));
  }
  EXPECT_EQ(set_aside, (std::set<std::string>{"hook-port", "prefs.json", "stats.json"}));
  EXPECT_TRUE(kept.count("mine.json"));
  EXPECT_FALSE(kept.count("prefs.json"));
}

}  // namespace
