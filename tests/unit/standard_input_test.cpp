// The relay's reading of its real standard input, a pipe whose writer may stay open (Linux, and
// Windows under Wine).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "hook/hook_input.hpp"

using namespace std::chrono_literals;

namespace {

// Standard input replaced by a pipe for the test's span; the test writes its other end.
class PipedStandardInput {
 public:
#ifdef _WIN32
  PipedStandardInput() {
    saved_ = GetStdHandle(STD_INPUT_HANDLE);
    EXPECT_TRUE(CreatePipe(&read_, &write_, nullptr, 0));
    SetStdHandle(STD_INPUT_HANDLE, read_);
  }
  ~PipedStandardInput() {
    SetStdHandle(STD_INPUT_HANDLE, saved_);
    close_writer();
    CloseHandle(read_);
  }
  void write(const std::string& bytes) {
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
  }
  void close_writer() {
    if (write_ != nullptr) CloseHandle(write_);
    write_ = nullptr;
  }

 private:
  HANDLE saved_ = nullptr, read_ = nullptr, write_ = nullptr;
#else
  PipedStandardInput() {
    saved_ = ::dup(STDIN_FILENO);
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    write_ = fds[1];
  }
  ~PipedStandardInput() {
    close_writer();
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  void write(const std::string& bytes) {
    EXPECT_EQ(::write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_writer() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
  }

 private:
  int saved_ = -1, write_ = -1;
#endif
};

// Far from the agents' hook time-outs, far above the reading's own bound: a loaded machine may
// stretch it, a hang never ends.
constexpr auto ENDS_IN_TIME = tovri::HOOK_INPUT_TIME + 5s;

TEST(StandardInput, AWriterThatStaysOpenHoldsNothingUp) {
  const std::string payload = R"({"session_id":"S","cwd":"/w"})";
  const std::pair<const char*, std::string> cases[] = {
      {"a whole payload", payload},
      {"nothing at all", ""},
      {"half a payload", payload.substr(0, 10)},
  };
  for (const auto& [what, sent] : cases) {
    SCOPED_TRACE(what);
    PipedStandardInput in;
    in.write(sent);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(tovri::read_hook_input(1u << 20), sent);
    EXPECT_LT(std::chrono::steady_clock::now() - started, ENDS_IN_TIME);
  }
}

TEST(StandardInput, AClosedWriterEndsTheInput) {
  PipedStandardInput in;
  in.write("[");
  in.close_writer();
  EXPECT_EQ(tovri::read_hook_input(1u << 20), "[");
}

}  // namespace
