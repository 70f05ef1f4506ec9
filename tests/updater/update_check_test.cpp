// Whether a manifest offers an update: semantic version order, the platform entry, the addresses
// the updater may fetch.
#include <gtest/gtest.h>

#include "shell/updater/semantic_version.hpp"
#include "shell/updater/update_manifest.hpp"

namespace {

using tovri::OfferedUpdate;

// Parses both texts and reduces compare_versions to -1, 0 or 1, so each case can hold just the
// expected sign. A text that fails to parse records a failure and gives 99, which no case expects.
int order(const char* a, const char* b) {
  auto x = tovri::parse_semantic_version(a);
  auto y = tovri::parse_semantic_version(b);
  EXPECT_TRUE(x && y) << a << " " << b;
  if (!x || !y) return 99;
  auto c = tovri::compare_versions(*x, *y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The last case puts the largest 64-bit unsigned value in the major part, so version numbers are
// read at full uint64 width.
TEST(SemanticVersion, OrdersAsTheStandardNotAsText) {
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {
      {"0.10.0", "0.9.0", 1},  // as text "0.10.0" < "0.9.0"
      {"1.0.0", "0.99.99", 1},
      {"0.8.0", "0.8.0", 0},
      {"0.8.1", "0.8.0", 1},
      {"1.0.0-rc.1", "1.0.0", -1},  // a pre-release ranks below its release
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numbers below words
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},      // numeric identifiers as numbers
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0+build.7", "1.0.0+build.1", 0},  // build metadata plays no part
      {"18446744073709551615.0.0", "1.0.0", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(order(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

// Refused: too few or too many parts, a prefix, leading zeros in numbers and in numeric
// pre-release identifiers, empty identifiers, an empty build, trailing space, a sign, one past the
// uint64 maximum, and a part that is not digits.
TEST(SemanticVersion, RefusesWhatIsNotOne) {
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b",
        "1.0.0+", "1.0.0 ", "-1.0.0", "18446744073709551616.0.0", "1.0.x"}) {
    EXPECT_FALSE(tovri::parse_semantic_version(text)) << "'" << text << "'";
  }
}

// Builds a manifest with a single platform entry. url and platform can be changed to test the
// address check and a missing entry.
std::string manifest(const std::string& version,
                     const std::string& url = "https://example.com/t.tar.gz",
                     const std::string& platform = "linux-x86_64") {
  // The other fields are fixed: signature c2ln, size 12, notes and a pub_date, which the offered
  // update carries as date.
  return R"({"version":")" + version +
         R"(","notes":"n","pub_date":"2026-01-02T00:00:00Z","platforms":{")" + platform +
         R"(":{"url":")" + url + R"(","signature":"c2ln","size":12}}})";
}

TEST(UpdateManifest, OffersOnlyANewerVersionForThisPlatform) {
  auto newer = tovri::read_update_manifest(manifest("0.10.0"), "0.9.0", "linux-x86_64");
  // The answer is a result holding an optional: an error for a bad manifest, empty when nothing
  // newer is offered, otherwise the offered update.
  ASSERT_TRUE(newer.ok() && *newer);
  const OfferedUpdate& update = **newer;
  EXPECT_EQ(update.version, "0.10.0");
  EXPECT_EQ(update.current_version, "0.9.0");
  EXPECT_EQ(update.url, "https://example.com/t.tar.gz");
  EXPECT_EQ(update.signature, "c2ln");
  EXPECT_EQ(update.size, 12u);
  EXPECT_EQ(update.date, "2026-01-02T00:00:00Z");

  // An equal version, an older one and a pre-release of the current version are none of them
  // newer, so the answer is ok but empty.
  for (const char* version : {"0.9.0", "0.8.9", "0.9.0-rc.1"}) {
    auto answer = tovri::read_update_manifest(manifest(version), "0.9.0", "linux-x86_64");
    EXPECT_TRUE(answer.ok() && !*answer) << version;
  }
  // Plain http is for a test server on this machine only.
  EXPECT_TRUE(tovri::read_update_manifest(manifest("1.0.0", "http://127.0.0.1:8123/t.tar.gz"),
                                          "0.9.0", "linux-x86_64")
                  .value_or(std::nullopt));
}

// Each error must name what is wrong, from the parse of the whole text down to single fields of
// the platform entry. An http address to a host that is not loopback fails even when its name
// begins with 127.0.0.1.
TEST(UpdateManifest, FailsWithAClearText) {
  struct Case {
    std::string text, says;
  } cases[] = {
      {"not json", "is not JSON"},
      {"[1]", "is not a JSON object"},
      {R"({"platforms":{}})", "has no version"},
      {manifest("1.0"), "not a semantic version"},
      {manifest("1.0.0", "https://example.com/t", "windows-x86_64"),
       "has no entry for linux-x86_64"},
      {manifest("1.0.0", "http://example.com/t.tar.gz"), "is not an https address"},
      {manifest("1.0.0", "ftp://127.0.0.1/t.tar.gz"), "is not an https address"},
      {manifest("1.0.0", "http://127.0.0.1.example.com/t"), "is not an https address"},
      {manifest("1.0.0", ""), "has no url"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://e.com/t"}}})",
       "has no signature"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://e.com/t","signature":"s","size":-1}}})",
       "no whole number"},
      {std::string(tovri::MAX_MANIFEST_BYTES + 1, ' '), "larger than 256 KiB"},
      // Longer than any real version: not announced in a caption of its own length.
      {manifest("1.0.0-" + std::string(250000, 'a')), "longer than 64 characters"},
      {manifest("1.0.0-" + std::string(59, 'a')), "longer than 64 characters"},
  };
  for (const auto& c : cases) {
    auto answer = tovri::read_update_manifest(c.text, "0.9.0", "linux-x86_64");
    // substr keeps the trace short for the huge texts.
    ASSERT_FALSE(answer.ok()) << c.text.substr(0, 80);
    EXPECT_NE(answer.error().find(c.says), std::string::npos) << answer.error();
  }
  // "1.0.0-" plus 58 letters is exactly 64 characters and still passes, while 59 letters (65
  // characters) fails above. Together they pin the limit exactly.
  EXPECT_TRUE(tovri::read_update_manifest(manifest("1.0.0-" + std::string(58, 'a')), "0.9.0",
                                          "linux-x86_64")
                  .value_or(std::nullopt));
}

// https is accepted for any host, and http only for a loopback host: a 127 address with valid
// octets, localhost or [::1]. A user part in the address is refused even with https, and so is a
// missing host.
TEST(UpdateUrl, HttpsAnywhereHttpOnlyToLoopback) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://vandelcraftery.com/downloads/latest.json", true},
      {"HTTPS://example.com", true},
      {"http://127.0.0.1:9000/latest.json", true},
      {"http://127.200.3.4/x", true},
      {"http://localhost:9000/x", true},
      {"http://[::1]:9000/x", true},
      {"http://example.com/x", false},
      {"http://127.0.0.1@example.com/x", false},  // the host is example.com
      {"https://user@example.com/x", false},
      {"http://127.0.0.256/x", false},
      {"http://10.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"example.com/x", false},
      {"https:///x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tovri::check_update_url(c.url).ok(), c.allowed) << c.url;
}

}  // namespace
