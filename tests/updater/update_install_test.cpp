// Checking a downloaded update's minisign signature, unpacking its archive and swapping it in:
// nothing is unpacked unless the signature holds, and a failure leaves the installation as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>

#include "platform/installation.hpp"
#include "shell/updater/install_swap.hpp"
#include "shell/updater/minisign.hpp"
#include "shell/updater/update_archive.hpp"
#include "test_support.hpp"
#include "updater/update_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using tovri::test::TarMember;

// A parse failure is recorded and an empty key is returned, so the check that uses the key fails
// while the test goes on.
tovri::MinisignKey public_key(const char* name) {
  auto key = tovri::parse_minisign_key(tovri::test::file_bytes(tovri::test::fixture(name)));
  EXPECT_TRUE(key.ok());
  return key.value_or({});
}

// "ok", or why the signature does not hold.
std::string check(const std::string& signature_text, const fs::path& file,
                  const char* key = "test.pub") {
  // A signature text that does not parse gives its parse error at once. Otherwise the file is
  // checked against the named fixture key.
  auto signature = tovri::parse_minisign_signature(signature_text);
  if (!signature) return signature.error();
  return tovri::test::outcome(tovri::minisign_check_file(public_key(key), *signature, file));
}

// The secret keys are read from fixture key files, and their signatures check as ok against
// test.pub and other.pub.
TEST(Minisign, ChecksBothFormsTheKeyIdAndTheTrustedComment) {
  tovri::test::TempDir dir;
  const auto file = dir.path / "update.tar.gz";
  const std::string bytes(200000, 'u');
  tovri::test::write_file(file, bytes);
  const auto test_key = tovri::test::secret_key_of(tovri::test::fixture("test.key"));
  const auto other_key = tovri::test::secret_key_of(tovri::test::fixture("other.key"));

  // true signs a 64-byte BLAKE2b hash of the bytes (the ED form), and false signs the bytes
  // themselves (Ed). Both must hold.
  EXPECT_EQ(check(tovri::test::minisign_sign(test_key, bytes, true), file), "ok");
  EXPECT_EQ(check(tovri::test::minisign_sign(test_key, bytes, false), file), "ok");

  struct Case {
    std::string signature;
    const char* says;
  } cases[] = {
      {tovri::test::minisign_sign(test_key, bytes + "x"), "does not match"},
      {tovri::test::minisign_sign(test_key, bytes + "x", false), "does not match"},
      {tovri::test::minisign_sign(other_key, bytes), "another key"},
      {"untrusted comment: x\nnot a signature\n", "not a minisign signature"},
  };
  for (const auto& c : cases) {
    auto problem = check(c.signature, file);
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }

  // A trusted comment changed after signing.
  std::string changed = tovri::test::minisign_sign(test_key, bytes, true, "timestamp:1");
  // Both strings are 11 characters. The global signature was made over the signature plus the old
  // comment, so it no longer holds, even though the file signature still does.
  changed.replace(changed.find("timestamp:1"), 11, "timestamp:2");
  auto problem = check(changed, file);
  EXPECT_NE(problem.find("trusted comment"), std::string::npos) << problem;

  // The other key's own signature holds against the other key only: the key id decides first.
  EXPECT_EQ(check(tovri::test::minisign_sign(other_key, bytes), file, "other.pub"), "ok");
}

// The file as minisign writes it, with its comment line, and the key line on its own must give the
// same key. The bad inputs are empty text, a comment with no key line, a key line that is too
// short, and a line with a space in it.
TEST(Minisign, ReadsThePublicKeyFileAsTheBuildSettingHoldsIt) {
  const std::string text = tovri::test::file_bytes(tovri::test::fixture("test.pub"));
  auto from_file = tovri::parse_minisign_key(text);
  auto from_line = tovri::parse_minisign_key(text.substr(text.find('\n') + 1));
  ASSERT_TRUE(from_file.ok());
  ASSERT_TRUE(from_line.ok());
  EXPECT_EQ(from_file->public_key, from_line->public_key);
  for (const char* bad : {"", "untrusted comment: x\n", "untrusted comment: x\nRWRF\n",
                          "untrusted comment: x\na b\n"}) {
    EXPECT_FALSE(tovri::parse_minisign_key(bad).ok()) << bad;
  }
}

// The tovri/ prefix and any trailing slash are dropped, and tovri/ itself maps to the empty path.
// A path with .., a leading slash, another top folder, an empty or . part, or a backslash gives no
// member, and so does an empty name.
TEST(UpdateArchive, MemberPathsStayInsideTheInstallation) {
  struct Case {
    const char* name;
    std::optional<std::string> member;
  } cases[] = {
      {"tovri/", ""},
      {"tovri/bin/tovri", "bin/tovri"},
      {"tovri/lib/tovri/", "lib/tovri"},
      {"tovri/../evil", std::nullopt},
      {"tovri/bin/../../evil", std::nullopt},
      {"/tovri/bin/tovri", std::nullopt},
      {"other/bin/tovri", std::nullopt},
      {"tovri//bin", std::nullopt},
      {"tovri/./bin", std::nullopt},
      {"tovri/a\\b", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tovri::installation_member(c.name), c.member) << c.name;
}

// tovri/ and tovri/bin/ are folders (type 5), followed by an executable bin/tovri and a module
// under lib/tovri. lib/tovri has no folder entries of its own, so installing must create those
// folders. tag marks which release's bytes were installed.
std::vector<TarMember> release(const std::string& tag) {
  return {{"tovri/", "", '5', 0755},
          {"tovri/bin/", "", '5', 0755},
          {"tovri/bin/tovri", "exe " + tag, '0', 0755},
          {"tovri/lib/tovri/libtovri-shell-gtk.so", "module " + tag, '0', 0644}};
}

// Each case adds one bad member to a good release: a path leaving the folder, an absolute path, a
// symbolic link (type 2), and a second copy of a file already present.
TEST(UpdateArchive, RefusesWhatCouldLandOutsideOrIsNotAPlainFile) {
  struct Case {
    TarMember extra;
    const char* says;
  } cases[] = {
      {{"tovri/../escaped", "x"}, "outside its folder"},
      {{"/tmp/absolute", "x"}, "outside its folder"},
      {{"tovri/bin/link", "", '2'}, "not a plain file or folder"},
      {{"tovri/bin/tovri", "again", '0', 0755}, "twice"},
  };
  for (const auto& c : cases) {
    tovri::test::TempDir dir;
    auto members = release("new");
    members.push_back(c.extra);
    tovri::test::write_gzip(dir.path / "a.tar.gz", tovri::test::tar_of(members));
    fs::create_directory(dir.path / "into");
    auto unpacked = tovri::unpack_update_archive(dir.path / "a.tar.gz", dir.path / "into");
    ASSERT_FALSE(unpacked.ok()) << c.extra.name;
    EXPECT_NE(unpacked.error().find(c.says), std::string::npos) << unpacked.error();
    // The escaping member would land at dir/escaped, beside into, so its absence shows nothing was
    // written outside.
    EXPECT_FALSE(fs::exists(dir.path / "escaped"));
  }
}

TEST(InstallSwap, ReplacesTheWholeInstallationOrLeavesItAsItWas) {
  tovri::test::TempDir dir;
  const auto root = dir.path / "tovri";
  tovri::test::write_file(root / "bin" / "tovri", "exe old");
  tovri::test::write_file(root / "share" / "old-only", "gone after the update");
  // The snapshot is compared after every failed install, so any partial change to the files would
  // show.
  const auto before = tovri::test::tree_of(root);

  const std::string good = tovri::test::tar_of(release("new"));
  // 700 bytes hold the first 512-byte header and part of the second: a tar archive cut short.
  std::string truncated = good.substr(0, 700);
  auto unsafe = release("new");
  unsafe.push_back({"tovri/../escaped", "x"});
  std::vector<TarMember> no_exe = {{"tovri/share/x", "x"}};
  // A cut archive, one with an escaping member, and one with no bin/tovri must all be refused.
  for (const auto& bad : {truncated, tovri::test::tar_of(unsafe), tovri::test::tar_of(no_exe)}) {
    tovri::test::write_gzip(dir.path / "bad.tar.gz", bad);
    EXPECT_FALSE(tovri::install_update_archive(dir.path / "bad.tar.gz", root, 41).ok());
    EXPECT_EQ(tovri::test::tree_of(root), before);
    // The temp folder then holds only the installation and bad.tar.gz, so a count of 2 means no
    // staging folder or file remained.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2)
        << "staging files are left";
  }
  // Bytes that are not gzip at all.
  tovri::test::write_file(dir.path / "bad.tar.gz", "plain text");
  EXPECT_FALSE(tovri::install_update_archive(dir.path / "bad.tar.gz", root, 41).ok());
  EXPECT_EQ(tovri::test::tree_of(root), before);

  tovri::test::write_gzip(dir.path / "good.tar.gz", good);
  ASSERT_EQ(tovri::test::outcome(tovri::install_update_archive(dir.path / "good.tar.gz", root, 41)),
            "ok");
  EXPECT_EQ(tovri::test::file_bytes(root / "bin" / "tovri"), "exe new");
  EXPECT_EQ(tovri::test::file_bytes(root / "lib" / "tovri" / "libtovri-shell-gtk.so"),
            "module new");
  // A file found only in the old installation is gone, so the new tree replaces the old one as a
  // whole rather than being unpacked over it.
  EXPECT_FALSE(fs::exists(root / "share" / "old-only"));
  // The 0755 mode in the archive header keeps the owner's execute bit.
  EXPECT_EQ(fs::status(root / "bin" / "tovri").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  // The three entries are the installation, bad.tar.gz and good.tar.gz.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 3)
      << "nothing but the installation is left beside it";
}

// Tries to exchange two fresh folders with renameat2, then removes them either way. Under the
// preloaded shim the exchange always fails with EINVAL.
bool folders_exchange(const fs::path& scratch) {
  fs::create_directories(scratch / "a");
  fs::create_directories(scratch / "b");
  const bool done = ::renameat2(AT_FDCWD, (scratch / "a").c_str(), AT_FDCWD,
                                (scratch / "b").c_str(), RENAME_EXCHANGE) == 0;
  fs::remove_all(scratch);
  return done;
}

// Where the exchange is refused (FUSE, some network file systems), two renames would leave no
// installation at its path between them: the update is refused instead, the installation whole.
// Run under the shim that refuses it (updater_without_rename_exchange); skipped elsewhere.
TEST(InstallSwap, WhereFoldersCannotBeExchangedTheUpdateIsRefusedWithTheInstallationWhole) {
  tovri::test::TempDir dir;
  // The run that preloads the shim sets this variable, so an exchange that works there is a
  // failure, not a skip.
  const bool expect_refusal = std::getenv("TOVRI_EXPECT_NO_RENAME_EXCHANGE") != nullptr;
  if (folders_exchange(dir.path / "probe")) {
    ASSERT_FALSE(expect_refusal) << "the shim is not in effect";
    GTEST_SKIP() << "this file system exchanges folders";
  }
  const auto root = dir.path / "tovri";
  tovri::test::write_file(root / "bin" / "tovri", "exe old");
  tovri::test::write_file(root / "lib" / "tovri" / "libtovri-shell-gtk.so", "module old");
  const auto before = tovri::test::tree_of(root);
  tovri::test::write_gzip(dir.path / "good.tar.gz", tovri::test::tar_of(release("new")));

  // The archive is good, so the exchange itself is the only thing left to refuse the update.
  auto installed = tovri::install_update_archive(dir.path / "good.tar.gz", root, 41);
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().find("cannot exchange two folders"), std::string::npos)
      << installed.error();
  EXPECT_EQ(tovri::test::tree_of(root), before);
  // Only the installation and good.tar.gz remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2)
      << "staging files are left";
}

// own_installation_of climbs from bin/tovri to the folder that holds bin and lib/tovri.
// installation_replaceable_at also probes with a name ending in the number passed, and must leave
// no probe in the installation or its parent.
TEST(Installation, OnlyAFolderOfItsOwnIsReplaceable) {
  tovri::test::TempDir dir;
  const auto own = dir.path / "opt" / "tovri";
  tovri::test::write_file(own / "bin" / "tovri", "x");
  tovri::test::write_file(own / "lib" / "tovri" / "libtovri-shell-gtk.so", "m");
  EXPECT_EQ(tovri::own_installation_of(own / "bin" / "tovri"), own);
  EXPECT_TRUE(tovri::installation_replaceable_at(own / "bin" / "tovri", 52));
  EXPECT_FALSE(fs::exists(dir.path / "opt" / ".tovri-probe-52"));
  EXPECT_FALSE(fs::exists(own / ".tovri-probe-52"));

  // A prefix shared with other programs, as /usr: never swapped as a whole.
  const auto shared = dir.path / "usr";
  tovri::test::write_file(shared / "bin" / "tovri", "x");
  tovri::test::write_file(shared / "bin" / "ls", "x");
  // A bin that also holds other programs marks a shared prefix, so there is no installation of its
  // own.
  EXPECT_EQ(tovri::own_installation_of(shared / "bin" / "tovri"), std::nullopt);
  EXPECT_FALSE(tovri::installation_replaceable_at(shared / "bin" / "tovri", 52));
  const auto shared_lib = dir.path / "usr2";
  tovri::test::write_file(shared_lib / "bin" / "tovri", "x");
  tovri::test::write_file(shared_lib / "lib" / "libc.so", "x");
  // A lib holding other files and no lib/tovri module is shared too.
  EXPECT_FALSE(tovri::installation_replaceable_at(shared_lib / "bin" / "tovri", 52));

  // A build folder (no bin/) and a file of another name.
  tovri::test::write_file(dir.path / "build" / "tovri", "x");
  EXPECT_FALSE(tovri::installation_replaceable_at(dir.path / "build" / "tovri", 52));
  // An empty path is refused as well.
  EXPECT_FALSE(tovri::installation_replaceable_at(fs::path(), 52));

  // A folder the user cannot write (not testable as root, who writes everywhere).
  if (geteuid() != 0) {
    // 0555 takes write away from the folder that holds the installation, so it cannot be replaced.
    // 0755 is put back afterwards so the temporary folder can be removed.
    fs::permissions(dir.path / "opt", fs::perms(0555));
    EXPECT_FALSE(tovri::installation_replaceable_at(own / "bin" / "tovri", 52));
    fs::permissions(dir.path / "opt", fs::perms(0755));
  }
}

}  // namespace
