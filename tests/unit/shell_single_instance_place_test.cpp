// Where the single-instance socket goes: only a runtime folder no other user can reach (Linux).
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/single_instance.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

TEST(SingleInstancePlace, RuntimeFolderOnlyWhenOursAlone) {
  tovri::test::TempDir dir;
  const fs::path data = dir.path / "data";
  // Each case sets the folder's mode and owner, and says whether the socket should go there rather
  // than in the data folder.
  struct Case {
    const char* what;
    mode_t mode;
    bool other_owner;
    bool used;
  } cases[] = {
      {"ours, 0700", 0700, false, true},
      {"shared, 1777", 01777, false, false},
      {"readable by the group, 0750", 0750, false, false},
      {"another user's, 0700", 0700, true, false},
  };
  for (const auto& c : cases) {
    const fs::path runtime = dir.path / c.what;
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), c.mode);
    // Giving the folder to another user needs root, so without root, or if chown fails, that case
    // is skipped.
    if (c.other_owner && (::geteuid() != 0 || ::chown(runtime.c_str(), 65534, 65534) != 0))
      continue;
    tovri::test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
    // An accepted runtime folder holds a socket named after the app id, and otherwise the socket
    // is instance.sock in the data folder.
    EXPECT_EQ(tovri::single_instance_socket_path("com.example.pet", data),
              c.used ? runtime / "com.example.pet.sock" : data / "instance.sock")
        << c.what;
  }
  // A runtime folder that does not exist also falls back to the data folder.
  tovri::test::ScopedEnv missing("XDG_RUNTIME_DIR", (dir.path / "missing").c_str());
  EXPECT_EQ(tovri::single_instance_socket_path("com.example.pet", data), data / "instance.sock");
}

}  // namespace

#endif
