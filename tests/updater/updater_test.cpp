// The updater against a loopback server: a check, then download and install; every bad update
// leaves the installation byte for byte as it was and answers why.
#include <gtest/gtest.h>

#include <map>

#include "shell/updater/updater.hpp"
#include "test_support.hpp"
#include "text/base64.hpp"
#include "updater/loopback_server.hpp"
#include "updater/update_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using tovri::test::TarMember;

std::string gzip_bytes(const std::string& tar, const fs::path& scratch) {
  tovri::test::write_gzip(scratch, tar);
  return tovri::test::file_bytes(scratch);
}

struct Fixture {
  tovri::test::TempDir dir;
  tovri::test::LoopbackServer server;
  fs::path root = dir.path / "tovri";
  tovri::test::SecretKey key = tovri::test::secret_key_of(tovri::test::fixture("test.key"));
  std::string archive;

  Fixture() {
    tovri::test::write_file(root / "bin" / "tovri", "exe 0.8.0");
    tovri::test::write_file(root / "lib" / "tovri" / "libtovri-shell-gtk.so", "module 0.8.0");
    archive =
        gzip_bytes(tovri::test::tar_of({{"tovri/bin/tovri", "exe 0.9.0", '0', 0755},
                                        {"tovri/lib/tovri/libtovri-shell-gtk.so", "module 0.9.0"}}),
                   dir.path / "scratch");
    fs::remove(dir.path / "scratch");
  }

  // Serves a manifest offering `version` whose archive is `artifact`, signed as `signature`.
  void offer(const std::string& version, const tovri::test::Route& artifact,
             const std::string& signature, bool with_size = true) {
    server.route("/a.tar.gz", artifact);
    std::string manifest = R"({"version":")" + version + R"(","platforms":{")" +
                           tovri::update_platform_key() + R"(":{"url":")" +
                           server.url("/a.tar.gz") + R"(","signature":")" +
                           tovri::base64_encode(signature) + "\"";
    if (with_size) manifest += ",\"size\":" + std::to_string(artifact.body.size());
    manifest += "}}}";
    server.route("/latest.json", {200, manifest});
  }

  tovri::Updater updater() {
    tovri::UpdaterSettings settings;
    settings.endpoints = {server.url("/latest.json")};
    settings.pubkey =
        tovri::base64_encode(tovri::test::file_bytes(tovri::test::fixture("test.pub")));
    settings.current_version = "0.8.0";
    settings.exe = root / "bin" / "tovri";
    settings.process_id = 4242;
    settings.manifest_limits.total_timeout_ms = 5000;
    settings.download_limits.total_timeout_ms = 5000;
    return tovri::Updater(settings);
  }

  std::size_t entries_beside() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()));
  }
};

TEST(Updater, ChecksDownloadsAndSwapsInTheSignedUpdate) {
  Fixture f;
  f.offer("0.9.0", {200, f.archive}, tovri::test::minisign_sign(f.key, f.archive));
  auto updater = f.updater();
  auto checked = updater.check();
  ASSERT_TRUE(std::holds_alternative<std::optional<tovri::OfferedUpdate>>(checked))
      << std::get<std::string>(checked);
  ASSERT_TRUE(std::get<0>(checked));
  EXPECT_EQ(std::get<0>(checked)->version, "0.9.0");

  std::uint64_t seen = 0;
  auto problem =
      updater.download_and_install([&](std::uint64_t now, std::uint64_t) { seen = now; });
  ASSERT_EQ(problem, std::nullopt) << *problem;
  EXPECT_EQ(seen, f.archive.size());
  EXPECT_EQ(tovri::test::file_bytes(f.root / "bin" / "tovri"), "exe 0.9.0");
  EXPECT_EQ(f.entries_beside(), 1u) << "download or staging files are left";
}

TEST(Updater, ABadUpdateLeavesTheInstallationAsItWas) {
  Fixture f;
  const auto other = tovri::test::secret_key_of(tovri::test::fixture("other.key"));
  const std::string good_sig = tovri::test::minisign_sign(f.key, f.archive);
  std::string wrong = f.archive;
  wrong[wrong.size() / 2] ^= 0x40;
  const std::string truncated = f.archive.substr(0, f.archive.size() - 20);
  const std::string escaping = gzip_bytes(
      tovri::test::tar_of({{"tovri/bin/tovri", "exe", '0', 0755}, {"tovri/../escaped", "x"}}),
      f.dir.path / "s");
  const std::string absolute = gzip_bytes(
      tovri::test::tar_of({{"tovri/bin/tovri", "exe", '0', 0755}, {"/tmp/tovri-absolute", "x"}}),
      f.dir.path / "s");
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
  const auto before = tovri::test::tree_of(f.root);
  for (const auto& c : cases) {
    f.offer("0.9.0", c.artifact, c.signature, c.with_size);
    auto updater = f.updater();
    ASSERT_TRUE(std::get<0>(updater.check())) << c.what;
    auto problem = updater.download_and_install({});
    ASSERT_TRUE(problem) << c.what;
    EXPECT_NE(problem->find(c.says), std::string::npos) << c.what << ": " << *problem;
    EXPECT_EQ(tovri::test::tree_of(f.root), before) << c.what;
    EXPECT_EQ(f.entries_beside(), 1u) << c.what << ": files are left beside the installation";
  }
  EXPECT_FALSE(fs::exists("/tmp/tovri-absolute"));
}

TEST(Updater, ACheckFailsWithAClearTextOrFindsNothingNewer) {
  Fixture f;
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
  for (const auto& c : cases) {
    f.server.route("/latest.json", c.manifest);
    auto answer = updater.check();
    if (c.says == nullptr) {
      ASSERT_TRUE(std::holds_alternative<std::optional<tovri::OfferedUpdate>>(answer));
      EXPECT_FALSE(std::get<0>(answer));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<std::string>(answer)) << c.says;
    EXPECT_NE(std::get<std::string>(answer).find(c.says), std::string::npos)
        << std::get<std::string>(answer);
  }
  // A server that never answers: the check ends at its time-out with a text saying so.
  tovri::UpdaterSettings settings;
  settings.endpoints = {f.server.url("/stalled.json")};
  settings.current_version = "0.8.0";
  settings.manifest_limits.total_timeout_ms = 300;
  f.server.route("/stalled.json", {200, "", std::string::npos, true});
  auto stalled = tovri::Updater(settings).check();
  ASSERT_TRUE(std::holds_alternative<std::string>(stalled));
  EXPECT_NE(std::get<std::string>(stalled).find("timed out"), std::string::npos)
      << std::get<std::string>(stalled);

  // Nothing known: nothing to download.
  EXPECT_TRUE(updater.download_and_install({}));
}

}  // namespace
