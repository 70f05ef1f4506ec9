#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "child_process.hpp"
#include "hook/hook_relay.hpp"
#include "hook/transcript_title.hpp"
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
    while ((n = tovri::receive_some(*c, buf, sizeof buf)) > 0)
      got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
};

TEST(RelayProcess, DeliversExactlyOneLine) {
  RawListener listener;
  DataHome home(listener.port);
  std::string received;
  std::thread server([&] { received = listener.take_one(); });
  auto r = run_child(
      EXE,
      home.options({"--tovri-hook", "claude", "stop", "extra", "args"},
                   R"({"session_id":"S","cwd":"/work/pet","last_assistant_message":"Go on?"})"));
  server.join();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(received,
            "{\"agent\":\"claude\",\"detail\":null,\"project\":\"pet\",\"session\":\"S\","
            "\"signal\":\"ask\","
            "\"title\":null,\"token\":\"00000000deadbeef\"}\n");
}

// The relay's own cost on an empty payload with no pet to tell: in the sanitizer build start-up
// alone takes most of a second on a loaded machine and about 60 MiB.
tovri::test::ChildResult relay_baseline() {
  tovri::test::TempDir empty;
  ChildOptions o;
  o.args = {"--tovri-hook", "codex", "start"};
  o.env["XDG_DATA_HOME"] = empty.path.string();
  o.input = "{}";
  return run_child(EXE, o);
}

// Hostile or deep input may cost the relay at most half as much again as doing nothing and 1 s,
// and 64 MiB more. The load of a shared machine comes in bursts and stretches every run alike: a
// run is timed up to three times, each against a baseline taken just before it, and counts as
// cheap when one of them is (a relay that is slow on the input itself is slow all three times).
std::chrono::milliseconds cheap_bound(const tovri::test::ChildResult& base) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(base.elapsed * 3 / 2) + 1000ms;
}

void expect_cheap_silent_exit(const std::function<tovri::test::ChildResult()>& run) {
  tovri::test::ChildResult base, r;
  for (int attempt = 0; attempt < 3; ++attempt) {
    base = relay_baseline();
    ASSERT_EQ(base.exit_code, 0);
    r = run();
    if (r.elapsed < cheap_bound(base)) break;
  }
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_LT(r.elapsed, cheap_bound(base));
  EXPECT_GT(r.peak_kib, 0);
  EXPECT_LT(r.peak_kib, base.peak_kib + 64 * 1024);
}

TEST(RelayProcess, DeepInputIsRefusedCheaply) {
  tovri::test::TempDir dir;
  // A well-formed transcript line, deep and big, after the line that holds the real title.
  const auto transcript = dir.path / "t.jsonl";
  const std::size_t deep = 8u * 1024 * 1024;
  tovri::test::write_file(transcript, R"({"type":"ai-title","aiTitle":"Kept"})"
                                      "\n"
                                      R"({"type":"ai-title","aiTitle":"Deep","x":)" +
                                          std::string(deep, '[') + "\n");
  const std::string transcript_payload =
      R"({"session_id":"S","transcript_path":")" + tovri::path_to_utf8(transcript) + R"("})";
  const std::string null_payload_line =
      R"({"agent":"claude","detail":null,"project":null,"session":"","signal":"done","title":null,"token":"00000000deadbeef"})"
      "\n";

  const std::pair<std::string, std::string> cases[] = {
      // Well-formed, 131,072 deep, 256 KiB: refused, so the payload counts as null.
      {std::string(131072, '[') + std::string(131072, ']'), null_payload_line},
      {R"({"session_id":"S","last_assistant_message":"Why?","x":)" + std::string(131072, '[') +
           std::string(131072, ']') + "}",
       null_payload_line},
      // The whole 8 MiB input cap of never closed arrays.
      {std::string(tovri::MAX_HOOK_INPUT_BYTES, '['), null_payload_line},
      {transcript_payload,
       R"({"agent":"claude","detail":null,"project":null,"session":"S","signal":"done","title":"Kept","token":"00000000deadbeef"})"
       "\n"},
  };
  for (const auto& [input, line] : cases) {
    SCOPED_TRACE(input.substr(0, 80));
    std::string received;
    expect_cheap_silent_exit([&] {
      RawListener listener;
      DataHome home(listener.port);
      std::thread server([&] { received = listener.take_one(); });
      auto r = run_child(EXE, home.options({"--tovri-hook", "claude", "stop"}, input));
      // Unblocks the server when the relay sent nothing; otherwise it waits behind the relay's
      // line.
      { auto poke = tovri::connect_loopback(listener.port, 1000ms); }
      server.join();
      return r;
    });
    EXPECT_EQ(received, line);
  }
}

TEST(RelayProcess, HookPortFileThatIsNoRegularFileIsRefusedAtOnce) {
  const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
      {"a pipe nobody writes to", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to an endless device",
       [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    tovri::test::TempDir dir;
    const auto port_file = dir.path / "com.vandelcraftery.tovri" / "hook-port";
    std::filesystem::create_directories(port_file.parent_path());
    make(port_file);
    ChildOptions o;
    o.args = {"--tovri-hook", "codex", "start"};
    o.env["XDG_DATA_HOME"] = dir.path.string();
    o.input = "{}";
    expect_cheap_silent_exit([&] { return run_child(EXE, o); });
  }
}

TEST(RelayProcess, NoPetRunningEndsAtOnce) {
  std::uint16_t free_port;
  {
    RawListener gone;
    free_port = gone.port;
  }
  for (std::uint16_t port : {free_port, std::uint16_t{0}}) {
    DataHome home(port);
    // Refused at once: no dearer than a relay with no hook-port file at all.
    expect_cheap_silent_exit([&] {
      return run_child(EXE, home.options({"--tovri-hook", "codex", "start"}, "{}"));
    });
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

// Whether anyone opened `file` since the watch began.
struct OpenWatch {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  explicit OpenWatch(const std::filesystem::path& file) {
    EXPECT_GE(::inotify_add_watch(fd, file.c_str(), IN_OPEN), 0);
  }
  ~OpenWatch() { ::close(fd); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  // Events are queued when the open happens, so after the relay has ended this is final.
  bool opened() const {
    alignas(inotify_event) char buf[4096];
    return ::read(fd, buf, sizeof buf) > 0;
  }
};

TEST(RelayProcess, TranscriptIsReadOnlyForAListeningPet) {
  tovri::test::TempDir dir;
  const auto transcript = dir.path / "t.jsonl";
  tovri::test::write_file(transcript, R"({"type":"ai-title","aiTitle":"Read"})"
                                      "\n");
  const std::string payload =
      R"({"session_id":"S","transcript_path":")" + tovri::path_to_utf8(transcript) + R"("})";
  std::uint16_t free_port;
  {
    RawListener gone;
    free_port = gone.port;
  }
  // No hook-port file, and one naming a port nobody listens on.
  for (bool with_port_file : {false, true}) {
    SCOPED_TRACE(with_port_file);
    tovri::test::TempDir empty;
    DataHome home(free_port);
    OpenWatch watch(transcript);
    auto o = home.options({"--tovri-hook", "claude", "stop"}, payload);
    if (!with_port_file) o.env["XDG_DATA_HOME"] = empty.path.string();
    auto r = run_child(EXE, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_FALSE(watch.opened());
  }
  RawListener listener;
  DataHome home(listener.port);
  OpenWatch watch(transcript);
  std::string received;
  std::thread server([&] { received = listener.take_one(); });
  auto r = run_child(EXE, home.options({"--tovri-hook", "claude", "stop"}, payload));
  server.join();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(watch.opened());
  EXPECT_NE(received.find(R"("title":"Read")"), std::string::npos) << received;
}

// Agents close standard input once the payload is written; one that keeps it open must not hold
// the relay, nor the agent that waits for its hook.
TEST(RelayProcess, StandardInputLeftOpenEndsTheReadInTime) {
  tovri::test::TempDir dir;
  const auto fifo = dir.path / "stdin";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int holder = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // a writer that never writes
  ASSERT_GE(holder, 0);
  const std::string null_line =
      R"({"agent":"claude","detail":null,"project":null,"session":"","signal":"start","title":null,"token":"00000000deadbeef"})"
      "\n";
  struct Case {
    const char* what;
    std::optional<std::string> input;
    bool from_fifo;
    std::string line;
  };
  const Case cases[] = {
      {"a whole payload on a pipe left open", R"({"session_id":"S","cwd":"/work/pet"})", false,
       R"({"agent":"claude","detail":null,"project":"pet","session":"S","signal":"start","title":null,"token":"00000000deadbeef"})"
       "\n"},
      {"a pipe left open that sends nothing", std::nullopt, false, null_line},
      {"an empty FIFO held open", std::nullopt, true, null_line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawListener listener;
    DataHome home(listener.port);
    std::string received;
    std::thread server([&] { received = listener.take_one(); });
    auto o = home.options({"--tovri-hook", "claude", "start"}, c.input);
    o.hold_input = true;
    if (c.from_fifo) o.input_path = fifo.string();
    // Well past the relay's own bound, far short of an agent's hook time-out: a loaded machine
    // may stretch the start of the sanitized build, a relay that waits on its input never ends.
    o.timeout = 15000ms;
    auto r = run_child(EXE, o);
    { auto poke = tovri::connect_loopback(listener.port, 1000ms); }
    server.join();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_LT(r.elapsed, 8000ms);
    EXPECT_EQ(received, c.line);
  }
  ::close(holder);
}

// Claude Code sends a titled conversation's title with the prompt, not with the events that show
// a bubble: it is kept for them, however long the transcript grows.
TEST(RelayProcess, ATitledConversationKeepsItsTitlePastTheTranscriptLimit) {
  tovri::test::TempDir dir;
  const auto transcript = dir.path / "t.jsonl";
  tovri::test::write_file(transcript, R"({"type":"custom-title","customTitle":"Release checklist"})"
                                      "\n");
  std::filesystem::resize_file(transcript, tovri::MAX_TRANSCRIPT_BYTES + 4096);  // sparse
  RawListener listener;
  DataHome home(listener.port);
  const auto relay = [&](const char* event, const nlohmann::json& payload) {
    std::string received;
    std::atomic<bool> taken = false;
    std::thread server([&] {
      received = listener.take_one();
      taken = true;
    });
    auto r = run_child(EXE, home.options({"--tovri-hook", "claude", event}, payload.dump()));
    // The relay's line is read at once; only a relay that sent nothing leaves the server waiting.
    for (int i = 0; i < 500 && !taken; ++i) std::this_thread::sleep_for(10ms);
    if (!taken) auto poke = tovri::connect_loopback(listener.port, 1000ms);
    server.join();
    EXPECT_EQ(r.exit_code, 0);
    const auto message = nlohmann::json::parse(received, nullptr, false);
    EXPECT_TRUE(message.is_object()) << received;
    return message.is_object() ? message["title"] : nlohmann::json("<no message>");
  };
  const auto payload = [&](const char* event, const char* session) {
    return nlohmann::json{{"hook_event_name", event},
                          {"session_id", session},
                          {"cwd", "/work/pet"},
                          {"transcript_path", tovri::path_to_utf8(transcript)}};
  };
  auto prompt = payload("UserPromptSubmit", "S");
  prompt["session_title"] = "Release checklist";
  prompt["prompt"] = "go on";
  EXPECT_EQ(relay("start", prompt), nullptr);
  EXPECT_EQ(relay("stop", payload("Stop", "S")), "Release checklist");
  // The transcript alone is past what is read: a conversation never titled has none.
  EXPECT_EQ(relay("stop", payload("Stop", "T")), nullptr);
}

TEST(RelayProcess, WithoutEventArgumentStandardInputIsNotRead) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--tovri-hook", "claude"},
                                        std::vector<std::string>{"--tovri-hook"}}) {
    ChildOptions o;
    o.args = args;
    o.input = std::nullopt;  // held open: reading it would hang until the child's deadline
    auto r = run_child(EXE, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out + r.err, "");
  }
}

TEST(RelayProcess, ModeIsChosenByTheWholeFirstArgument) {
  // Anything but the exact options starts the pet; without a display it cannot start.
  tovri::test::TempDir home;
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, std::vector<std::string>{"--TOVRI-HOOK", "claude", "stop"},
        std::vector<std::string>{"--tovri-hook=claude", "stop"},
        std::vector<std::string>{"--tovri", "claude", "stop"},
        std::vector<std::string>{"claude", "--tovri-hook", "claude", "stop"}}) {
    ChildOptions o;
    o.args = args;
    o.input = "";
    o.env["DISPLAY"] = std::nullopt;
    o.env["WAYLAND_DISPLAY"] = std::nullopt;
    for (const char* var :
         {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      o.env[var] = (home.path / var).string();
    auto r = run_child(EXE, o);
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(START_FAILURE, 0), 0u) << r.err;
  }
}

}  // namespace
