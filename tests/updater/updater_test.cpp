// The updater against a loopback server: a check, then download and install; every bad update
// leaves the installation byte for byte as it was and answers why.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>

#include "shell/updater/updater.hpp"
#include "test_support.hpp"
#include "text/base64.hpp"
#include "updater/loopback_server.hpp"
#include "updater/update_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using tovri::test::TarMember;

// Runs the tar bytes through gzip in a scratch file and reads the compressed bytes back; callers
// delete the scratch path afterwards so it is not counted as an entry beside the installation.
std::string gzip_bytes(const std::string& tar, const fs::path& scratch) {
  tovri::test::write_gzip(scratch, tar);
  return tovri::test::file_bytes(scratch);
}

// Builds a temporary directory that holds only the installation root "tovri", a loopback server,
// the signing key and an archive of the newer version. Each test uses `offer` to serve a manifest
// and `updater` to build an updater against it.
struct Fixture {
  tovri::test::TempDir dir;
  tovri::test::LoopbackServer server;
  fs::path root = dir.path / "tovri";
  // Signs with test.key while `updater` hands the updater test.pub, so signatures made with this
  // key are the ones expected to verify.
  tovri::test::SecretKey key = tovri::test::secret_key_of(tovri::test::fixture("test.key"));
  std::string archive;

  Fixture() {
    // Installed files hold the 0.8.0 text, so a finished swap shows up as "0.9.0" in the same
    // files.
    tovri::test::write_file(root / "bin" / "tovri", "exe 0.8.0");
    tovri::test::write_file(root / "lib" / "tovri" / "libtovri-shell-gtk.so", "module 0.8.0");
    // Members sit under "tovri/", the same name as the root folder; the executable is a regular
    // file ('0') with mode 0755.
    archive =
        gzip_bytes(tovri::test::tar_of({{"tovri/bin/tovri", "exe 0.9.0", '0', 0755},
                                        {"tovri/lib/tovri/libtovri-shell-gtk.so", "module 0.9.0"}}),
                   dir.path / "scratch");
    // Removing the scratch file leaves the root as the only entry in the directory, which
    // `entries_beside` relies on.
    fs::remove(dir.path / "scratch");
  }

  // Serves a manifest offering `version` whose archive is `artifact`, signed as `signature`.
  void offer(const std::string& version, const tovri::test::Route& artifact,
             const std::string& signature, bool with_size = true) {
    server.route("/a.tar.gz", artifact);
    // The manifest is built as text; the signature is base64-encoded and the one platform entry is
    // keyed by `update_platform_key()`, so the updater finds an entry for the machine it runs on.
    std::string manifest = R"({"version":")" + version + R"(","platforms":{")" +
                           tovri::update_platform_key() + R"(":{"url":")" +
                           server.url("/a.tar.gz") + R"(","signature":")" +
                           tovri::base64_encode(signature) + "\"";
    // The size is the length of the whole body; the cases that cut the stream short or add bytes
    // after signing pass `with_size` as false.
    if (with_size) manifest += ",\"size\":" + std::to_string(artifact.body.size());
    manifest += "}}}";
    server.route("/latest.json", {200, manifest});
  }

  // Settings point at this server's manifest, carry the matching public key, and claim version
  // 0.8.0, so "0.9.0" counts as newer. `adjust` runs last, so a test can override any of these
  // values.
  tovri::Updater updater(const std::function<void(tovri::UpdaterSettings&)>& adjust = {}) {
    tovri::UpdaterSettings settings;
    settings.endpoints = {server.url("/latest.json")};
    settings.pubkey =
        tovri::base64_encode(tovri::test::file_bytes(tovri::test::fixture("test.pub")));
    settings.current_version = "0.8.0";
    settings.exe = root / "bin" / "tovri";
    settings.process_id = 4242;
    // Five-second limits keep a failing check or download from stalling the test.
    settings.manifest_limits.total_timeout_ms = 5000;
    settings.download_limits.total_timeout_ms = 5000;
    if (adjust) adjust(settings);
    return tovri::Updater(settings);
  }

  // Counts every entry in the temporary directory, the root included; 1 means nothing was left
  // next to the installation.
  std::size_t entries_beside() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()));
  }
};

TEST(Updater, ChecksDownloadsAndSwapsInTheSignedUpdate) {
  Fixture f;
  f.offer("0.9.0", {200, f.archive}, tovri::test::minisign_sign(f.key, f.archive));
  auto updater = f.updater();
  // `check` returns a result whose value is an optional update: ok() means the check worked, and a
  // filled value means a newer version was found.
  auto checked = updater.check();
  ASSERT_TRUE(checked.ok()) << checked.error();
  ASSERT_TRUE(*checked);
  EXPECT_EQ((*checked)->version, "0.9.0");

  // The progress callback keeps the last byte count, so after a full download it equals the
  // archive size.
  std::uint64_t seen = 0;
  auto installed =
      updater.download_and_install([&](std::uint64_t now, std::uint64_t) { seen = now; });
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(seen, f.archive.size());
  EXPECT_EQ(tovri::test::file_bytes(f.root / "bin" / "tovri"), "exe 0.9.0");
  EXPECT_EQ(f.entries_beside(), 1u) << "download or staging files are left";
}

TEST(Updater, ABadUpdateLeavesTheInstallationAsItWas) {
  Fixture f;
  const auto other = tovri::test::secret_key_of(tovri::test::fixture("other.key"));
  const std::string good_sig = tovri::test::minisign_sign(f.key, f.archive);
  std::string wrong = f.archive;
  // Flipping bit 0x40 of the middle byte changes the archive, so the signature made over the
  // original no longer matches.
  wrong[wrong.size() / 2] ^= 0x40;
  // The archive is cut by 20 bytes and signed as cut, so the signature passes and the failure has
  // to come from unpacking.
  const std::string truncated = f.archive.substr(0, f.archive.size() - 20);
  const std::string escaping = gzip_bytes(
      tovri::test::tar_of({{"tovri/bin/tovri", "exe", '0', 0755}, {"tovri/../escaped", "x"}}),
      f.dir.path / "s");
  const std::string absolute = gzip_bytes(
      tovri::test::tar_of({{"tovri/bin/tovri", "exe", '0', 0755}, {"/tmp/tovri-absolute", "x"}}),
      f.dir.path / "s");
  // Both malicious archives used the same scratch path "s", so one remove clears it.
  fs::remove(f.dir.path / "s");

  struct Case {
    const char* what;
    tovri::test::Route artifact;
    std::string signature;
    bool with_size;
    const char* says;
  } cases[] = {
      {"a wrong signature", {200, wrong}, good_sig, true, "does not match"},
      {"another key",
       {200, f.archive},
       tovri::test::minisign_sign(other, f.archive),
       true,
       "another key"},
      {"a truncated archive, signed as it is",
       {200, truncated},
       tovri::test::minisign_sign(f.key, truncated),
       true,
       "archive"},
      {"a `..` member",
       {200, escaping},
       tovri::test::minisign_sign(f.key, escaping),
       true,
       "outside its folder"},
      {"an absolute member",
       {200, absolute},
       tovri::test::minisign_sign(f.key, absolute),
       true,
       "outside its folder"},
      {"a server that stops mid-download",
       {200, f.archive, f.archive.size() / 2},
       good_sig,
       false,
       "failed"},
      {"a 404 artifact", {404, "gone"}, good_sig, false, "HTTP 404"},
      {"bytes added after signing", {200, f.archive + "tail"}, good_sig, false, "does not match"},
  };
  // One snapshot serves every case, so each case must leave the tree unchanged and leave no files
  // beside it, or later cases fail too.
  const auto before = tovri::test::tree_of(f.root);
  for (const auto& c : cases) {
    f.offer("0.9.0", c.artifact, c.signature, c.with_size);
    auto updater = f.updater();
    // value_or(nullopt) turns a failed check into an empty value, so this assert catches both a
    // failed check and "nothing newer".
    ASSERT_TRUE(updater.check().value_or(std::nullopt)) << c.what;
    auto installed = updater.download_and_install({});
    ASSERT_FALSE(installed.ok()) << c.what;
    EXPECT_NE(installed.error().find(c.says), std::string::npos)
        << c.what << ": " << installed.error();
    EXPECT_EQ(tovri::test::tree_of(f.root), before) << c.what;
    EXPECT_EQ(f.entries_beside(), 1u) << c.what << ": files are left beside the installation";
  }
  // The absolute member must not have been written anywhere, not even outside the temporary
  // directory.
  EXPECT_FALSE(fs::exists("/tmp/tovri-absolute"));
}

// The id of a process that has ended.
std::uint32_t ended_process() {
  // The child exits at once, and waitpid reaps it, so the returned id names a process that is no
  // longer running.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return static_cast<std::uint32_t>(child);
}

TEST(Updater, WhatAnUpdateKilledHalfwayLeftIsRemovedByTheNext) {
  Fixture f;
  const std::string ended = std::to_string(ended_process());
  const std::string running = std::to_string(::getpid());
  const fs::path parent = f.dir.path;
  // Leftovers that carry the ended process id: a download, a staging tree and an old tree beside
  // the root, and a probe folder inside the root.
  tovri::test::write_file(parent / (".tovri-download-" + ended + ".tar.gz"), "12 MB");
  tovri::test::write_file(parent / (".tovri-staging-" + ended) / "tovri" / "bin" / "tovri", "x");
  tovri::test::write_file(parent / (".tovri-old-" + ended) / "bin" / "tovri", "x");
  tovri::test::write_file(f.root / (".tovri-probe-" + ended) / "x", "x");
  // Another run's update in progress, and names that only look alike.
  const std::vector<fs::path> kept = {parent / (".tovri-download-" + running + ".tar.gz"),
                                      parent / (".tovri-staging-" + running),
                                      parent / ".tovri-staging-x1",
                                      parent / (".tovri-staging-0" + ended),
                                      parent / ("tovri-staging-" + ended),
                                      parent / (".tovri-download-" + ended + ".zip")};
  for (const auto& path : kept) tovri::test::write_file(path, "keep");

  f.offer("0.9.0", {200, f.archive}, tovri::test::minisign_sign(f.key, f.archive));
  auto updater = f.updater();
  ASSERT_TRUE(updater.check().value_or(std::nullopt));
  ASSERT_EQ(tovri::test::outcome(updater.download_and_install({})), "ok");
  EXPECT_EQ(tovri::test::file_bytes(f.root / "bin" / "tovri"), "exe 0.9.0");
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  // Six kept paths plus the root: the three leftovers beside the root must be gone, and the new
  // files must have replaced the root in place.
  EXPECT_EQ(f.entries_beside(), 1u + kept.size()) << "an ended run's leftovers are still there";
}

TEST(Updater, AnArchiveTricklingInEndsWithAClearText) {
  Fixture f;
  // Two bytes a second.
  f.offer("0.9.0", {200, f.archive, std::string::npos, false, 500},
          tovri::test::minisign_sign(f.key, f.archive));
  // The total time-out is set to 0 and the low-speed window to 2 seconds; the error text must name
  // slowness rather than a time-out.
  auto updater = f.updater([](tovri::UpdaterSettings& s) {
    s.download_limits.total_timeout_ms = 0;
    s.download_limits.low_speed_seconds = 2;
  });
  const auto before = tovri::test::tree_of(f.root);
  ASSERT_TRUE(updater.check().value_or(std::nullopt));
  const auto start = std::chrono::steady_clock::now();
  auto installed = updater.download_and_install({});
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().find("too slowly"), std::string::npos) << installed.error();
  // The 30-second bound checks that the slow download is cut off rather than waited out to the
  // end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(tovri::test::tree_of(f.root), before);
  EXPECT_EQ(f.entries_beside(), 1u);
}

TEST(Updater, ACheckFailsWithAClearTextOrFindsNothingNewer) {
  Fixture f;
  // One updater is reused for every case; only the manifest route changes between checks.
  auto updater = f.updater();
  struct Case {
    tovri::test::Route manifest;
    const char* says;  // nullptr: no update
  } cases[] = {
      {{200, "not json"}, "is not JSON"},
      {{200,
        R"({"version":"0.9.0","platforms":{"windows-x86_64":{"url":"https://e.com/a","signature":"s"}}})"},
       "has no entry"},
      {{200, R"({"version":"0.7.0","platforms":{")" + tovri::update_platform_key() +
                 R"(":{"url":"https://e.com/a","signature":"s"}}})"},
       nullptr},
      {{200, R"({"version":"0.9.0","platforms":{")" + tovri::update_platform_key() +
                 R"(":{"url":"http://example.com/a","signature":"s"}}})"},
       "not an https address"},
      {{500, "oops"}, "HTTP 500"},
      {{200, std::string(tovri::MAX_MANIFEST_BYTES + 10, ' ')}, "larger than"},
  };
  // The "windows-x86_64" case expects no entry, so this relies on the platform key of a POSIX
  // machine, which fork and waitpid already require. The 0.7.0 case is older than 0.8.0 and must
  // give an empty answer rather than an error. The last case is ten bytes over MAX_MANIFEST_BYTES.
  for (const auto& c : cases) {
    f.server.route("/latest.json", c.manifest);
    auto answer = updater.check();
    if (c.says == nullptr) {
      ASSERT_TRUE(answer.ok()) << answer.error();
      EXPECT_FALSE(*answer);
      continue;
    }
    ASSERT_FALSE(answer.ok()) << c.says;
    EXPECT_NE(answer.error().find(c.says), std::string::npos) << answer.error();
  }
  // A server that never answers: the check ends at its time-out with a text saying so.
  tovri::UpdaterSettings settings;
  settings.endpoints = {f.server.url("/stalled.json")};
  settings.current_version = "0.8.0";
  settings.manifest_limits.total_timeout_ms = 300;
  f.server.route("/stalled.json", {200, "", std::string::npos, true});
  auto stalled = tovri::Updater(settings).check();
  ASSERT_FALSE(stalled.ok());
  EXPECT_NE(stalled.error().find("timed out"), std::string::npos) << stalled.error();

  // Nothing known: nothing to download.
  EXPECT_FALSE(updater.download_and_install({}).ok());
}

}  // namespace
