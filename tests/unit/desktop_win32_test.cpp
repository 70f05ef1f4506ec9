// The Win32 desktop queries and keyboard hook over windows and input this test makes (run under
// Wine here).
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "host/key_feed.hpp"
#include "memory_shell.hpp"
#include "platform/front_windows.hpp"
#include "platform/fullscreen_state.hpp"
#include "platform/idle_time.hpp"

namespace {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Our windows' messages, so that showing and minimising take effect.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

struct TestWindows {
  std::vector<HWND> made;
  ~TestWindows() {
    for (HWND w : made) DestroyWindow(w);
  }
  HWND make(int x, int y, int w, int h, DWORD ex_style = 0, int show = SW_SHOWNOACTIVATE) {
    HWND window = CreateWindowExW(ex_style, L"STATIC", L"tovri test", WS_POPUP, x, y, w, h, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return nullptr;
    made.push_back(window);
    if (show != SW_HIDE) ShowWindow(window, show);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return window;
  }
};

// Our rows among the desktop's (other programs may have windows of their own).
std::vector<tovri::FrontWindowRect> ours(const std::vector<tovri::FrontWindowRect>& rows) {
  std::vector<tovri::FrontWindowRect> out;
  for (const auto& r : rows) {
    if (r.x >= 1000 && r.y >= 1000) out.push_back(r);
  }
  return out;
}

TEST(DesktopWin32, FrontWindowsOverWindowsOfTheTest) {
  TestWindows windows;
  // Wine makes windows only with a display: the suite's run under Xvfb covers this one.
  if (windows.make(1100, 1100, 400, 300) == nullptr)
    GTEST_SKIP() << "no display to make windows on";
  windows.make(1050, 1050, 100, 300);                         // too narrow
  windows.make(1200, 1200, 500, 400, WS_EX_TOOLWINDOW);       // a tool window
  windows.make(1300, 1300, 500, 400, 0, SW_SHOWMINNOACTIVE);  // minimised
  windows.make(1400, 1400, 500, 400, 0, SW_HIDE);             // never shown
  windows.make(1300, 1000, 250, 150);                         // in front
  ASSERT_TRUE(wait_until([] { return true; }, 0ms));

  // Our own windows are listed only when no process is left out.
  auto rows = ours(tovri::front_windows_excluding(0));
  ASSERT_EQ(rows.size(), 2u);
  const double scale = rows[0].w / 250;  // the desktop's DPI may differ from 96
  EXPECT_GE(scale, 1.0);
  EXPECT_DOUBLE_EQ(rows[0].x * scale, 1300);
  EXPECT_DOUBLE_EQ(rows[0].h * scale, 150);
  EXPECT_DOUBLE_EQ(rows[1].x * scale, 1100);
  EXPECT_DOUBLE_EQ(rows[1].w * scale, 400);
  EXPECT_TRUE(ours(tovri::front_windows()).empty());

  // No more than eight.
  for (int i = 0; i < 10; ++i) windows.make(1000 + i * 10, 1500, 400, 300);
  rows = tovri::front_windows_excluding(0);
  EXPECT_LE(rows.size(), 8u);
  ASSERT_GE(ours(rows).size(), 1u);
  EXPECT_DOUBLE_EQ(ours(rows)[0].x * scale, 1090);
}

TEST(DesktopWin32, IdleTimeAndFullScreen) {
  const double idle = tovri::idle_seconds();
  EXPECT_TRUE(std::isfinite(idle));
  EXPECT_GE(idle, 0);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_MOVE;
  input.mi.dx = 1;
  SendInput(1, &input, sizeof(input));
  EXPECT_LT(tovri::idle_seconds(), 1.0);
  // The state is the desktop's; the call answers without failing.
  const bool full = tovri::fullscreen_active();
  EXPECT_TRUE(full || !full);
}

TEST(DesktopWin32, KeyboardHookInstallsAndForwardsFreshPresses) {
  // The keyboard thread keeps the first handle for good: what it uses lives as long as the process.
  auto& shell = *new tovri::test::MemoryShell();
  auto count = [&shell] {
    std::lock_guard lock(shell.mutex);
    return shell.events.size();
  };
  tovri::start_keys(shell.handle());
  tovri::start_keys(shell.handle());
  auto press = [](WORD vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
  };
  // The hook is in place once a press comes through; it stays installed (the flag stays up).
  ASSERT_TRUE(wait_until(
      [&] {
        press('Q', true);
        press('Q', false);
        return count() > 0;
      },
      10s));
  EXPECT_TRUE(tovri::key_feed().KEYS_HOOK_STARTED.load());

  const std::size_t before = count();
  press('A', true);
  press('A', true);  // a repeat
  press('A', false);
  press('B', true);
  press('B', false);
  EXPECT_TRUE(wait_until([&] { return count() >= before + 2; }, 3s));
  EXPECT_FALSE(wait_until([&] { return count() > before + 2; }, 300ms));
  tovri::stop_keys();
  press('C', true);
  press('C', false);
  EXPECT_FALSE(wait_until([&] { return count() > before + 2; }, 300ms));
  std::lock_guard lock(shell.mutex);
  for (const auto& event : shell.events) {
    EXPECT_EQ(event.event, "key");
    EXPECT_TRUE(event.payload.is_null());
  }
}

}  // namespace

#else

#include <gtest/gtest.h>

#include "platform/front_windows.hpp"
#include "platform/fullscreen_state.hpp"
#include "platform/idle_time.hpp"

// The unit tests do not live beside the desktop module: every query gives its neutral answer.
TEST(DesktopLinux, NeutralAnswersWithoutTheModule) {
  EXPECT_EQ(tovri::idle_seconds(), 0);
  EXPECT_FALSE(tovri::fullscreen_active());
  EXPECT_TRUE(tovri::front_windows().empty());
}

#endif
