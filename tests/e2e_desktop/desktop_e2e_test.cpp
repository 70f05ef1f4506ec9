// The X11 desktop module against a real X server (Xvfb): windows made here, the pointer and the
// keyboard driven with xdotool, everything read back through the platform functions the pet uses.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/key_feed.hpp"
#include "host/pointer_feed.hpp"
#include "platform/front_windows.hpp"
#include "platform/fullscreen_state.hpp"
#include "platform/idle_time.hpp"
#include "platform/pointer_motion.hpp"
#include "platform/pointer_position.hpp"
#include "unit/memory_shell.hpp"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// Runs xdotool with `args` and waits for it (killed by its id when it hangs).
void xdotool(const std::vector<std::string>& args) {
  const char* exe = std::getenv("TOVRI_XDOTOOL");
  std::vector<std::string> text{exe ? exe : "xdotool"};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : text) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  const bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10s);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << text[1];
}

// Our own connection, for making the windows the module then reads.
struct Desk {
  Display* d = XOpenDisplay(nullptr);
  Window root = d ? DefaultRootWindow(d) : 0;
  std::vector<Window> made;

  ~Desk() {
    for (Window w : made) XDestroyWindow(d, w);
    for (const char* name : {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING"})
      XDeleteProperty(d, root, atom(name));
    XSync(d, False);
    XCloseDisplay(d);
  }

  Atom atom(const char* name) const { return XInternAtom(d, name, False); }

  Window make(int x, int y, unsigned w, unsigned h, bool map = true) {
    XSetWindowAttributes attributes{};
    Window window = XCreateWindow(d, root, x, y, w, h, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, 0, &attributes);
    made.push_back(window);
    if (map) XMapWindow(d, window);
    XSync(d, False);
    return window;
  }
  void destroy(Window w) {
    XDestroyWindow(d, w);
    std::erase(made, w);
    XSync(d, False);
  }
  void longs(Window w, const char* property, Atom type, const std::vector<long>& values) {
    XChangeProperty(d, w, atom(property), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
    XSync(d, False);
  }
  void atoms(Window w, const char* property, const std::vector<const char*>& names) {
    std::vector<long> values;
    for (const char* name : names) values.push_back(static_cast<long>(atom(name)));
    longs(w, property, XA_ATOM, values);
  }
};

std::vector<std::vector<double>> rows() {
  std::vector<std::vector<double>> out;
  for (const auto& r : tovri::front_windows()) out.push_back({r.x, r.y, r.w, r.h});
  return out;
}

using Rows = std::vector<std::vector<double>>;

TEST(DesktopX11, FrontWindowsInStackingOrder) {
  Desk desk;
  ASSERT_NE(desk.d, nullptr);
  const Window back = desk.make(10, 10, 400, 300);
  desk.make(0, 0, 100, 300);         // too narrow
  desk.make(0, 0, 500, 500, false);  // not mapped
  const Window tool = desk.make(0, 0, 500, 500);
  desk.atoms(tool, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
  const Window hidden = desk.make(0, 0, 500, 500);
  desk.atoms(hidden, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"});
  const Window own = desk.make(0, 0, 500, 500);  // the pet's own windows carry our process id
  desk.longs(own, "_NET_WM_PID", XA_CARDINAL, {static_cast<long>(getpid())});
  const Window other_pid = desk.make(70, 80, 200, 100);
  desk.longs(other_pid, "_NET_WM_PID", XA_CARDINAL, {static_cast<long>(getpid()) + 1});
  const Window front = desk.make(50, 60, 300, 200);

  // Without a window manager: the root's children, top first.
  EXPECT_EQ(rows(), (Rows{{50, 60, 300, 200}, {70, 80, 200, 100}, {10, 10, 400, 300}}));

  XRaiseWindow(desk.d, back);
  XSync(desk.d, False);
  EXPECT_EQ(rows(), (Rows{{10, 10, 400, 300}, {50, 60, 300, 200}, {70, 80, 200, 100}}));

  // A window manager's frame around one, a toolkit's shadow inside the other.
  desk.longs(front, "_NET_FRAME_EXTENTS", XA_CARDINAL, {2, 3, 20, 4});
  desk.longs(back, "_GTK_FRAME_EXTENTS", XA_CARDINAL, {10, 10, 10, 10});
  EXPECT_EQ(rows(), (Rows{{20, 20, 380, 280}, {48, 40, 305, 224}, {70, 80, 200, 100}}));

  // The window manager's stacking list, bottom first, wins over the X tree.
  desk.longs(desk.root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW,
             {static_cast<long>(back), static_cast<long>(own), static_cast<long>(front)});
  EXPECT_EQ(rows(), (Rows{{48, 40, 305, 224}, {20, 20, 380, 280}}));

  // A listed window that is gone by the time it is read is skipped.
  const Window gone = desk.make(0, 0, 600, 600);
  desk.longs(desk.root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW,
             {static_cast<long>(back), static_cast<long>(gone)});
  desk.destroy(gone);
  EXPECT_EQ(rows(), (Rows{{20, 20, 380, 280}}));
}

TEST(DesktopX11, FramesWithoutAStackingListAreReadThroughTheirPrograms) {
  // A window manager that reparents but lists nothing (weston's): the root's children are its
  // frames, the programs' windows (marked with WM_STATE) inside them.
  Desk desk;
  ASSERT_NE(desk.d, nullptr);
  auto framed = [&](int x, int y, unsigned w, unsigned h, long pid) {
    const Window frame = desk.make(x, y, w, h);
    XSetWindowAttributes attributes{};
    const Window client = XCreateWindow(desk.d, frame, 4, 24, w - 8, h - 28, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, 0, &attributes);
    XMapWindow(desk.d, client);
    desk.longs(client, "WM_STATE", desk.atom("WM_STATE"), {1, 0});
    desk.longs(client, "_NET_WM_PID", XA_CARDINAL, {pid});
    return frame;
  };
  framed(0, 0, 500, 400, getpid());  // the pet's own, at (0, 0) as weston keeps X windows
  framed(30, 40, 300, 200, static_cast<long>(getpid()) + 1);
  desk.make(0, 0, 600, 600);  // no program inside: the window manager's own
  EXPECT_EQ(rows(), (Rows{{30, 40, 300, 200}}));
}

TEST(DesktopX11, AtMostEightAndScaled) {
  Desk desk;
  for (int i = 0; i < 10; ++i) desk.make(i * 10, 0, 240, 160);
  auto list = rows();
  ASSERT_EQ(list.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i][0], (9 - i) * 10);

  setenv("GDK_SCALE", "2", 1);
  list = rows();
  unsetenv("GDK_SCALE");
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0], (std::vector<double>{45, 0, 120, 80}));
}

TEST(DesktopX11, FullscreenActiveWindow) {
  Desk desk;
  EXPECT_FALSE(tovri::fullscreen_active());  // no window manager, no active window
  const Window w = desk.make(0, 0, 1280, 800);
  desk.atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"});
  EXPECT_FALSE(tovri::fullscreen_active());
  desk.longs(desk.root, "_NET_ACTIVE_WINDOW", XA_WINDOW, {static_cast<long>(w)});
  EXPECT_TRUE(tovri::fullscreen_active());
  desk.atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_ABOVE"});
  EXPECT_FALSE(tovri::fullscreen_active());
  desk.longs(desk.root, "_NET_ACTIVE_WINDOW", XA_WINDOW, {0});
  EXPECT_FALSE(tovri::fullscreen_active());
  // An active window that no longer exists.
  const Window gone = desk.make(0, 0, 10, 10);
  desk.atoms(gone, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
  desk.longs(desk.root, "_NET_ACTIVE_WINDOW", XA_WINDOW, {static_cast<long>(gone)});
  desk.destroy(gone);
  EXPECT_FALSE(tovri::fullscreen_active());
}

TEST(DesktopX11, IdleTimeGrowsAndDropsAfterInput) {
  xdotool({"mousemove", "5", "5"});
  EXPECT_LT(tovri::idle_seconds(), 1.0);
  EXPECT_TRUE(wait_until([] { return tovri::idle_seconds() >= 1.2; }, 5s));
  xdotool({"key", "shift"});
  EXPECT_TRUE(wait_until([] { return tovri::idle_seconds() < 0.5; }, 3s));
}

TEST(DesktopX11, IdleTimeFromTheSessionBusWithoutTheExtension) {
  // Run by the case that starts the server without MIT-SCREEN-SAVER, beside a screen saver on
  // the session bus that says this much.
  const char* said = std::getenv("TOVRI_BUS_IDLE_MS");
  if (said == nullptr) GTEST_SKIP() << "the server has its screen-saver extension";
  EXPECT_DOUBLE_EQ(tovri::idle_seconds(), std::atof(said) / 1000.0);
}

TEST(DesktopX11, PointerMovesArriveAsCursor) {
  // The feed reads the platform's pointer query.
  tovri::test::MemoryShell shell;
  const tovri::PointerQuery where = [] { return tovri::pointer_position(); };
  tovri::PointerReading last;
  xdotool({"mousemove", "123", "456"});
  EXPECT_TRUE(tovri::poll_cursor(shell.handle(), where, last));
  EXPECT_FALSE(tovri::poll_cursor(shell.handle(), where, last));
  xdotool({"mousemove", "640", "7"});
  EXPECT_TRUE(tovri::poll_cursor(shell.handle(), where, last));
  ASSERT_EQ(shell.events.size(), 2u);
  EXPECT_EQ(shell.events[0].payload.dump(), "[123.0,456.0]");
  EXPECT_EQ(shell.events[1].payload.dump(), "[640.0,7.0]");
  EXPECT_EQ(shell.events[1].label, "pet");
  EXPECT_EQ(shell.events[1].event, "cursor");
}

TEST(DesktopX11, PointerFeedReadsOnlyAfterMotion) {
  xdotool({"mousemove", "300", "200"});
  // The thread never ends: what it uses lives as long as the process.
  auto* shell = new tovri::test::MemoryShell();
  auto* readings = new std::atomic<int>(0);
  auto* last = new tovri::PointerReading();
  auto payloads = [shell] {
    std::lock_guard lock(shell->mutex);
    std::vector<std::string> out;
    for (const auto& event : shell->events) out.push_back(event.event + event.payload.dump());
    return out;
  };
  const tovri::PointerQuery where = [readings] {
    ++*readings;
    return tovri::pointer_position();
  };
  // No check while still within the test: every reading here follows a motion.
  std::thread(tovri::follow_motion, shell->handle(), where, tovri::wait_pointer_motion,
              std::ref(*last), std::chrono::milliseconds(std::chrono::hours(1)))
      .detach();
  ASSERT_TRUE(wait_until([&] { return payloads().size() == 1; }, 2s));
  // A still pointer is not asked after: the thread sleeps on the X connection.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(readings->load(), 1);
  // Moves through the XTEST device, as a real mouse's come (with raw motion).
  xdotool({"mousemove_relative", "1", "0"});
  EXPECT_TRUE(wait_until([&] { return payloads().size() == 2; }, 2s));
  // A burst faster than the feed: at most one reading per 33 ms, and the last place arrives.
  const auto start = Clock::now();
  const int before = readings->load();
  std::vector<std::string> burst;
  for (int step = 0; step < 20; ++step) burst.insert(burst.end(), {"mousemove_relative", "2", "1"});
  xdotool(burst);
  EXPECT_TRUE(wait_until([&] { return payloads().back() == "cursor[341.0,220.0]"; }, 2s));
  const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_LE(readings->load() - before, span / tovri::CURSOR_POLL_PERIOD + 1);
  EXPECT_EQ(payloads().at(1), "cursor[301.0,200.0]");
  // An absolute XTEST move, as VNC servers and software KVMs make them: no raw motion comes of
  // it, and it must still wake the feed.
  xdotool({"mousemove", "500", "250"});
  EXPECT_TRUE(wait_until([&] { return payloads().back() == "cursor[500.0,250.0]"; }, 2s));
  // Once it stands, nothing more is read.
  std::this_thread::sleep_for(100ms);
  const int settled = readings->load();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(readings->load(), settled);
}

TEST(DesktopX11, KeyPressesArriveAsKey) {
  // The keyboard thread keeps the first handle for good: what it uses lives as long as the process.
  auto& shell = *new tovri::test::MemoryShell();
  auto count = [&shell] {
    std::lock_guard lock(shell.mutex);
    return shell.events.size();
  };
  tovri::start_keys(shell.handle());
  EXPECT_TRUE(tovri::key_feed().KEYS_HOOK_STARTED.load());
  // The thread selects the raw events soon after it starts: press until one arrives.
  ASSERT_TRUE(wait_until(
      [&] {
        xdotool({"key", "a"});
        return wait_until([&] { return count() > 0; }, 300ms);
      },
      10s));
  {
    std::lock_guard lock(shell.mutex);
    for (const auto& event : shell.events) {
      EXPECT_EQ(event.label, "pet");
      EXPECT_EQ(event.event, "key");
      EXPECT_TRUE(event.payload.is_null());
    }
  }

  // Every fresh press counts; a held key counts once, however long it repeats.
  std::size_t before = count();
  xdotool({"key", "b", "c", "b"});
  EXPECT_TRUE(wait_until([&] { return count() == before + 3; }, 3s));
  EXPECT_FALSE(wait_until([&] { return count() > before + 3; }, 300ms));

  before = count();
  xdotool({"keydown", "d"});
  EXPECT_TRUE(wait_until([&] { return count() == before + 1; }, 3s));
  EXPECT_FALSE(wait_until([&] { return count() > before + 1; }, 1200ms));  // past the repeat delay
  xdotool({"keyup", "d"});

  // Stopped: nothing; started again: presses count again, with no second thread.
  tovri::stop_keys();
  before = count();
  xdotool({"key", "e"});
  EXPECT_FALSE(wait_until([&] { return count() > before; }, 500ms));
  tovri::start_keys(shell.handle());
  xdotool({"key", "f"});
  EXPECT_TRUE(wait_until([&] { return count() == before + 1; }, 3s));
  tovri::stop_keys();
}

}  // namespace
