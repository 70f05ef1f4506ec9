#include <gtest/gtest.h>

#include <thread>

#include "child_process.hpp"
#include "platform/loopback_socket.hpp"
#include "test_support.hpp"

using namespace std::chrono_literals;
using tovri::test::ChildOptions;
using tovri::test::run_child;

namespace {

const std::string EXE = TOVRI_EXE;
constexpr const char* START_FAILURE = "토브리를 시작하지 못했다: ";

// A data folder of the test's own, with a hook-port file naming `port`.
struct DataHome {
  tovri::test::TempDir dir;
  explicit DataHome(std::uint16_t port, const std::string& token = "00000000deadbeef") {
    tovri::test::write_file(dir.path / "com.vandelcraftery.tovri" / "hook-port",
                            std::to_string(port) + " " + token + "\n");
  }
  ChildOptions options(std::vector<std::string> args, std::optional<std::string> input) const {
    ChildOptions o;
    o.args = std::move(args);
    o.env["XDG_DATA_HOME"] = dir.path.string();
    o.input = std::move(input);
    return o;
  }
};

// Accepts connections and keeps everything each one sent.
struct RawListener {
  tovri::Socket socket = *tovri::listen_loopback(16);
  std::uint16_t port = *tovri::local_port(socket);

  std::string take_one() {
    auto c = tovri::accept_connection(socket);
    if (!c) return {};
    tovri::set_receive_timeout(*c, 3000ms);
    std::string got;
    char buf[4096];
    long n;
    while ((n = tovri::receive_some(*c, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
};

TEST(RelayProcess, DeliversExactlyOneLine) {
  RawListener listener;
  DataHome home(listener.port);
  std::string received;
  std::thread server([&] { received = listener.take_one(); });
  auto r = run_child(EXE, home.options({"--tovri-hook", "claude", "stop", "extra", "args"},
                                       R"({"session_id":"S","cwd":"/work/pet","last_assistant_message":"Go on?"})"));
  server.join();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(received,
            "{\"agent\":\"claude\",\"detail\":null,\"project\":\"pet\",\"session\":\"S\",\"signal\":\"ask\","
            "\"title\":null,\"token\":\"00000000deadbeef\"}\n");
}

TEST(RelayProcess, NoPetRunningEndsAtOnce) {
  std::uint16_t free_port;
  {
    RawListener gone;
    free_port = gone.port;
  }
  for (std::uint16_t port : {free_port, std::uint16_t{0}}) {
    DataHome home(port);
    auto r = run_child(EXE, home.options({"--tovri-hook", "codex", "start"}, "{}"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out + r.err, "");
    // Refused at once; the bound only leaves room for a loaded machine and the sanitizers.
    EXPECT_LT(r.elapsed, 3000ms);
  }
  // No hook-port file at all.
  tovri::test::TempDir empty;
  ChildOptions o;
  o.args = {"--tovri-hook", "claude", "start"};
  o.env["XDG_DATA_HOME"] = empty.path.string();
  o.input = "";
  auto r = run_child(EXE, o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out + r.err, "");
}

TEST(RelayProcess, WithoutEventArgumentStandardInputIsNotRead) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--tovri-hook", "claude"},
                                        std::vector<std::string>{"--tovri-hook"}}) {
    ChildOptions o;
    o.args = args;
    o.input = std::nullopt;  // held open: reading it would hang
    o.timeout = 5000ms;
    auto r = run_child(EXE, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out + r.err, "");
  }
}

TEST(RelayProcess, ModeIsChosenByTheWholeFirstArgument) {
  // Anything but the exact options starts the pet; without a display it cannot start.
  tovri::test::TempDir home;
  for (std::vector<std::string> args : {std::vector<std::string>{},
                                        std::vector<std::string>{"--TOVRI-HOOK", "claude", "stop"},
                                        std::vector<std::string>{"--tovri-hook=claude", "stop"},
                                        std::vector<std::string>{"--tovri", "claude", "stop"},
                                        std::vector<std::string>{"claude", "--tovri-hook", "claude", "stop"}}) {
    ChildOptions o;
    o.args = args;
    o.input = "";
    o.env["DISPLAY"] = std::nullopt;
    o.env["WAYLAND_DISPLAY"] = std::nullopt;
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      o.env[var] = (home.path / var).string();
    auto r = run_child(EXE, o);
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(START_FAILURE, 0), 0u) << r.err;
  }
}

}  // namespace
