// Linking against configuration files that are not what they seem: pipes, devices, huge files,
// another user's file, a full disk, and a `hooks` key written twice.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "agents/agent_files.hpp"
#include "agents/hook_linking.hpp"
#include "platform/path_text.hpp"
#include "test_support.hpp"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovri::AGENTS;
using tovri::test::outcome;
using tovri::test::read_file;
using tovri::test::write_file;

namespace {

const tovri::AgentSpec& CLAUDE = AGENTS[0];
// Only written into entries, never run, so the path need not exist; no test here compares the
// bytes it produces.
constexpr std::string_view EXE = "/opt/tovri/bin/tovri";

// Members are built in declaration order: dir exists before env points TOVRI_AGENT_HOME at it.
// They are destroyed in reverse, so the variable is restored before the folder is removed.
struct AgentHome {
  tovri::test::TempDir dir;
  tovri::test::ScopedEnv env{"TOVRI_AGENT_HOME", tovri::path_to_utf8(dir.path).c_str()};
  fs::path config() const { return dir.path / ".claude" / "settings.json"; }
};

// Node's JSON.parse keeps the last of equal keys; linking into the first one would report
// success for hooks the agent never runs.
TEST(AgentFileFaults, KeyWrittenTwiceOnTheHooksPathIsRefusedAndStatusFollowsTheAgent) {
  // text stays nullptr in every case; the documents live in the parallel texts array, indexed by
  // the same i. where is the key path the refusal names, and agent_sees_ours is what
  // agent_is_linked must answer when the last of the equal keys is the one read.
  struct Case {
    const char* text;
    const char* where;
    bool agent_sees_ours;
  };
  // An own entry in the args form: the command, plus an args array carrying --tovri-hook, the
  // agent and the event.
  const std::string own = R"({"hooks":[{"type":"command","command":"/x/tovri","args":)"
                          R"(["--tovri-hook","claude","stop"]}]})";
  // A foreign entry, which must never count as linked.
  const std::string user = R"({"hooks":[{"type":"command","command":"notify-send done"}]})";
  const Case cases[] = {
      {nullptr, "hooks", false},  // ours in the first `hooks`, the user's in the last
      {nullptr, "hooks.Stop", true},
      {nullptr, "hooks.Stop[0].hooks", false},
  };
  // In order: two top-level hooks keys with ours in the first; two Stop arrays with ours in the
  // last; and one Stop group whose hooks key appears twice, with ours in the first and an empty
  // array last.
  const std::string texts[] = {
      R"({"hooks":{"Stop":[)" + own + R"(]},"hooks":{"Stop":[)" + user + "]}}\n",
      R"({"hooks":{"Stop":[)" + user + R"(],"Stop":[)" + own + "]}}\n",
      R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"/x/tovri --tovri-hook )"
      R"(claude stop"}],"hooks":[]}]}})"
      "\n",
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(texts[i]);
    AgentHome home;
    write_file(home.config(), texts[i]);
    // Only the second text reports linked, because only there does the last duplicate hold the own
    // entry.
    EXPECT_EQ(tovri::agent_is_linked(CLAUDE), cases[i].agent_sees_ours);
    const std::string refused =
        ".claude/settings.json 에 " + std::string(cases[i].where) + " 키가 두 번 이상 있다";
    // Link and unlink refuse with the same text, so the check runs before either one changes
    // anything.
    EXPECT_EQ(outcome(tovri::link_agent_hooks(CLAUDE, EXE)), refused);
    EXPECT_EQ(outcome(tovri::unlink_agent_hooks(CLAUDE)), refused);
    EXPECT_EQ(read_file(home.config()), texts[i]) << "nothing written";
    // No backup either: the refusal comes before the backup step.
    EXPECT_FALSE(fs::exists(home.dir.path / ".claude" / "settings.json.tovri-backup"));
  }
  // Equal keys elsewhere are the user's business.
  AgentHome home;
  write_file(home.config(), R"({"model":"a","model":"b"})");
  // The duplicate model key does not block linking, so only keys along the hooks path are checked.
  EXPECT_EQ(outcome(tovri::link_agent_hooks(CLAUDE, EXE)), "ok");
  EXPECT_TRUE(tovri::agent_is_linked(CLAUDE));
}

TEST(AgentFileFaults, HugeFileIsRefusedWithAClearTextAndLeftAlone) {
  AgentHome home;
  // MAX_CONFIG_BYTES of content plus the 8 wrapper bytes, so the file is just over the limit.
  const std::string huge = "{\"a\":\"" + std::string(tovri::MAX_CONFIG_BYTES, 'x') + "\"}";
  write_file(home.config(), huge);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(tovri::link_agent_hooks(CLAUDE, EXE)), "larger than 8 MiB");
  EXPECT_EQ(outcome(tovri::unlink_agent_hooks(CLAUDE)), "larger than 8 MiB");
  EXPECT_FALSE(tovri::agent_is_linked(CLAUDE));
  // All three calls together must finish within five seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The size is unchanged, so the file was neither truncated nor rewritten.
  EXPECT_EQ(fs::file_size(home.config()), huge.size());
}

#ifndef _WIN32
TEST(AgentFileFaults, PipesAndDevicesAreRefusedAtOnceAndKeepBeingWhatTheyWere) {
  // A FIFO with no writer blocks an ordinary open for reading, and /dev/zero never reaches end of
  // file. A reader that opened these before checking the type would therefore miss the five-second
  // bound.
  for (const char* kind : {"fifo", "/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(kind);
    AgentHome home;
    fs::create_directories(home.config().parent_path());
    if (std::string_view(kind) == "fifo") {
      ASSERT_EQ(::mkfifo(home.config().c_str(), 0600), 0);
    } else {
      // A symbolic link at the config path, so the type check must look at what the link points
      // to.
      fs::create_symlink(kind, home.config());
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(tovri::link_agent_hooks(CLAUDE, EXE)), "not a regular file");
    EXPECT_EQ(outcome(tovri::unlink_agent_hooks(CLAUDE)), "not a regular file");
    EXPECT_FALSE(tovri::agent_is_linked(CLAUDE));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    struct stat st {};
    // stat follows the link. The path must still not be a regular file, so nothing replaced the
    // FIFO or the link with a file of ours.
    ASSERT_EQ(::stat(home.config().c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
    // Only settings.json is in the folder: no temporary or backup file is left beside it.
    for (const auto& e : fs::directory_iterator(home.config().parent_path()))
      EXPECT_EQ(e.path().filename(), "settings.json") << "nothing beside it";
  }
}

TEST(AgentFileFaults, AnotherUsersFileBehindALinkIsNotReplacedWithOneOfOurs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  AgentHome home;
  const fs::path theirs = home.dir.path / "theirs.json";
  write_file(theirs, "{}\n");
  // Hands the file to uid and gid 65534, an owner other than the root user running the test, and
  // makes it read-only.
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  ::chmod(theirs.c_str(), 0444);
  fs::create_directories(home.config().parent_path());
  fs::create_symlink(theirs, home.config());
  EXPECT_EQ(outcome(tovri::link_agent_hooks(CLAUDE, EXE)), "belongs to another user");
  struct stat st {};
  ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(read_file(theirs), "{}\n");
  // The temporary name is derived from the link's target with its extension replaced, so it would
  // sit beside theirs.json.
  EXPECT_FALSE(fs::exists(home.dir.path / "theirs.tovri-tmp"));
}

TEST(AgentFileFaults, FailedWriteOnAFullDiskRemovesItsTemporaryFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  AgentHome home;
  const fs::path folder = home.config().parent_path();
  fs::create_directories(folder);
  // The tmpfs is mounted over the freshly made .claude folder, so the settings file below is
  // written into a 64 KiB filesystem.
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  // A settings file that fits, linked before (so no backup is made), whose new text does not fit
  // beside it.
  const std::string settings =
      "{\"notes\":\"" + std::string(40 * 1024, 'n') +
      R"(","hooks":{"Stop":[{"hooks":[{"type":"command","command":"/old/tovri --tovri-hook )"
      R"(claude stop"}]}]}})"
      "\n";
  write_file(home.config(), settings);
  const auto error = tovri::link_agent_hooks(CLAUDE, EXE);
  std::vector<std::string> names;
  // The listing and the read happen before the unmount, which detaches the tmpfs and its files
  // from the path.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  const std::string after = read_file(home.config());
  ::umount2(folder.c_str(), MNT_DETACH);
  ASSERT_FALSE(error.ok());
  // The OS code is carried in the text in os_failure's "<text> (os error N)" form.
  EXPECT_NE(error.error().find("(os error 28)"), std::string::npos) << error.error();
  EXPECT_EQ(after, settings);
  // The backup may or may not have fitted; no temporary file holds the last free bytes.
  for (const auto& name : names) EXPECT_EQ(name.find("tovri-tmp"), std::string::npos) << name;
}
#endif

}  // namespace
