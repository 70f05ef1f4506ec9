// Owner-only files and folders against other local users, and the published file taken back at the
// end (Linux: the rights and signals are the system's).
#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/private_files.hpp"
#include "platform/remove_at_exit.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using tovri::PrivateDir;

namespace {

constexpr uid_t OTHER_USER = 65534;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(PrivateFiles, DataFolderIsMadeOwnerOnlyUnlessItIsSomeoneElses) {
  tovri::test::TempDir dir;
  const fs::path fresh = dir.path / "a" / "b" / "data";
  EXPECT_EQ(tovri::make_private_dir(fresh), PrivateDir::ready);
  EXPECT_EQ(mode_of(fresh), 0700u);

  const fs::path open_to_all = dir.path / "wide";
  fs::create_directory(open_to_all);
  ::chmod(open_to_all.c_str(), 0777);
  EXPECT_EQ(tovri::make_private_dir(open_to_all), PrivateDir::ready);
  EXPECT_EQ(mode_of(open_to_all), 0700u);

  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root";
  const fs::path foreign = dir.path / "foreign";
  fs::create_directory(foreign);
  ASSERT_EQ(::chown(foreign.c_str(), OTHER_USER, OTHER_USER), 0);
  ::chmod(foreign.c_str(), 0777);
  EXPECT_EQ(tovri::make_private_dir(foreign), PrivateDir::other_owner);
  EXPECT_FALSE(tovri::create_private_dir(foreign));
  EXPECT_EQ(mode_of(foreign), 0777u);
}

TEST(PrivateFiles, PlantedLinksAreReplacedNotFollowed) {
  tovri::test::TempDir dir;
  const fs::path shared = dir.path / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 0777);
  const fs::path victim = dir.path / "victim";
  const fs::path temp_victim = dir.path / "temp-victim";
  tovri::test::write_file(victim, "precious\n");
  tovri::test::write_file(temp_victim, "precious too\n");
  const fs::path file = shared / "hook-port";
  fs::create_symlink(victim, file);
  fs::create_symlink(temp_victim, shared / "hook-port.tmp");
  if (::geteuid() == 0) {
    // Planted by another user, as it would be in a folder open to all.
    ::lchown(file.c_str(), OTHER_USER, OTHER_USER);
    ::lchown((shared / "hook-port.tmp").c_str(), OTHER_USER, OTHER_USER);
  }

  ASSERT_TRUE(tovri::write_private_file(file, "4242 00000000deadbeef\n"));
  EXPECT_EQ(tovri::test::read_file(victim), "precious\n");
  EXPECT_EQ(tovri::test::read_file(temp_victim), "precious too\n");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(tovri::test::read_file(file), "4242 00000000deadbeef\n");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(shared / "hook-port.tmp")));

  // Written again over our own file: the same, nothing left beside it.
  ASSERT_TRUE(tovri::write_private_file(file, "1 0000000000000001\n"));
  EXPECT_EQ(tovri::test::read_file(file), "1 0000000000000001\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
}

// Each case runs in a child process that publishes the file, perhaps sees it replaced, and ends.
struct EndCase {
  const char* what;
  int signal;            // 0: a normal exit
  const char* replaced;  // nullptr: left as written; "rename": another file put there;
                         // "rewrite": the same file with other bytes
  bool removed;
};

void publish_and_end(const fs::path& file, const EndCase& c) {
  const std::string bytes = "4242 00000000deadbeef\n";
  if (!tovri::write_private_file(file, bytes)) std::_Exit(3);
  tovri::remove_file_at_exit(file, bytes);
  if (c.replaced && std::string(c.replaced) == "rename") {
    tovri::write_private_file(file, "5151 00000000cafef00d\n");
  } else if (c.replaced) {
    tovri::test::write_file(file, "5151 00000000cafef00d\n");
  }
  if (c.signal != 0) ::raise(c.signal);
  std::exit(0);
}

TEST(RemoveAtExitDeathTest, PublishedFileGoesWithThePetUnlessReplaced) {
  const EndCase cases[] = {
      {"normal exit", 0, nullptr, true},
      {"SIGTERM", SIGTERM, nullptr, true},
      {"SIGINT", SIGINT, nullptr, true},
      {"SIGHUP", SIGHUP, nullptr, true},
      {"another pet's file after SIGTERM", SIGTERM, "rename", false},
      {"other bytes in place after SIGHUP", SIGHUP, "rewrite", false},
      {"another pet's file after a normal exit", 0, "rename", false},
  };
  for (const auto& c : cases) {
    tovri::test::TempDir dir;
    const fs::path file = dir.path / "hook-port";
    if (c.signal == 0) {
      EXPECT_EXIT(publish_and_end(file, c), testing::ExitedWithCode(0), "") << c.what;
    } else {
      EXPECT_EXIT(publish_and_end(file, c), testing::KilledBySignal(c.signal), "") << c.what;
    }
    EXPECT_EQ(fs::exists(file), !c.removed) << c.what;
  }
}

}  // namespace

#endif
