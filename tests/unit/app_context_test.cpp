/*
 * Checks the application context built from the embedded front end: its permission table, the
 * facility check that turns a command, window label and origin into allow or deny, the content
 * security policy, the single pet window and the shell configuration derived from the context. It
 * also checks how embedded assets are typed by extension, found by exact path and decompressed,
 * with different expectations for Windows and other builds. Most tests share one lazily built
 * context. The updater test sets an environment variable and then builds its own context from an
 * empty asset set.
 */
#include <gtest/gtest.h>

#include <app_settings.hpp>
#include <algorithm>
#include <filesystem>
#include <string>

#include "host/app_context.hpp"
#include "host/embedded_assets.hpp"
#include "test_support.hpp"

namespace tovri {
namespace {

// A function-local static builds the context on first call, so every test that uses this helper
// shares one table and config and pays the build cost once.
const AppContext& context() {
  static const AppContext built = generate_app_context(embedded_front_end());
  return built;
}

TEST(AppContextTest, PermissionTableCountsCommandsAndGrants) {
  const auto& table = context().permissions;
  std::size_t grants = 0;
  // Each key has the form "plugin:<plugin>|<command>". Every grant in its list names exactly the
  // pet, play and settings windows, in that order.
  for (const auto& [key, list] : table) {
    EXPECT_TRUE(key.starts_with("plugin:") && key.find('|') != std::string::npos) << key;
    for (const auto& grant : list) {
      EXPECT_EQ(grant.windows, (std::vector<std::string>{"pet", "play", "settings"})) << key;
    }
    grants += list.size();
  }
  // Each command the pages are granted, once, to the three pages; the host's own (window focus,
  // process exit) not at all.
  EXPECT_EQ(table.size(), 52u);
  EXPECT_EQ(grants, 52u);
  for (const char* key :
       {"plugin:window|scale_factor", "plugin:dialog|message", "plugin:menu|popup",
        "plugin:store|get", "plugin:window|set_ignore_cursor_events", "plugin:window|set_shape",
        "plugin:window|start_dragging"}) {
    EXPECT_EQ(table.count(key), 1u) << key;
  }
  // Window focus and process exit belong to the host and path join to neither, so none of them may
  // appear among the pages' keys.
  for (const char* key : {"plugin:window|focus", "plugin:process|exit", "plugin:path|join"}) {
    EXPECT_EQ(table.count(key), 0u) << key;
  }
}

TEST(AppContextTest, FacilityCommandsFollowLabelAndOrigin) {
  const auto& table = context().permissions;
  struct Case {
    const char* key;
    const char* label;
    bool app_origin;
    bool allowed;
  };
  // From the rows: a command is allowed only for an exact key in the table, from one of the three
  // window labels spelled as given (case matters), and only from the app's own origin. A trailing
  // space or a missing "plugin:" prefix fails, as does any command the pages were never granted,
  // such as window close or process exit.
  for (const auto& c : std::initializer_list<Case>{
           {"plugin:store|get", "pet", true, true},
           {"plugin:store|get", "settings", true, true},
           {"plugin:store|get", "play", true, true},
           {"plugin:window|set_size", "pet", true, true},
           {"plugin:updater|download_and_install", "settings", true, true},
           {"plugin:store|get", "other", true, false},
           {"plugin:store|get", "Pet", true, false},
           {"plugin:store|get", "pet", false, false},
           {"plugin:window|set_size", "settings", false, false},
           {"plugin:process|exit", "pet", true, false},
           {"plugin:window|close", "pet", true, false},
           {"plugin:store|get ", "pet", true, false},
           {"store|get", "pet", true, false},
       }) {
    EXPECT_EQ(facility_allowed(table, c.key, c.label, c.app_origin), c.allowed)
        << c.key << " from " << c.label << (c.app_origin ? "" : " (other origin)");
  }
}

TEST(AppContextTest, ContentSecurityPolicy) {
  const std::string policy = context().config.security.content_security_policy;
  // The origins are build settings (the dev build points the weather at loopback servers).
  EXPECT_EQ(policy,
            std::string("default-src 'self'; img-src 'self' data: blob:; style-src 'self' "
                        "'unsafe-inline'; font-src 'self'; media-src 'self'; connect-src 'self' "
                        "ipc: ") +
                app_settings::kIpcOrigin + " " + app_settings::kWeatherOrigin + " " +
                app_settings::kAirQualityOrigin + " " + app_settings::kSiteOrigin);
  // shell_config passes the context's policy through unchanged.
  EXPECT_EQ(shell_config(context()).content_security_policy, policy);
}

// The pet window starts hidden, transparent, undecorated, always on top, off the taskbar and on
// every workspace, with no position and no centering. The focus flag is off while focusable stays
// on, and it accepts the first mouse click.
TEST(AppContextTest, PetWindowIsTheOnlyConfiguredWindow) {
  const auto& windows = context().config.windows;
  ASSERT_EQ(windows.size(), 1u);
  const WindowSpec& pet = windows[0];
  EXPECT_EQ(pet.label, "pet");
  EXPECT_EQ(pet.url, "index.html");
  EXPECT_EQ(pet.title, "토브리");
  EXPECT_EQ(pet.width, 300);
  EXPECT_EQ(pet.height, 160);
  EXPECT_FALSE(pet.x.has_value() || pet.y.has_value() || pet.center);
  EXPECT_FALSE(pet.visible);
  EXPECT_TRUE(pet.transparent);
  EXPECT_FALSE(pet.decorations);
  EXPECT_TRUE(pet.always_on_top);
  EXPECT_TRUE(pet.skip_taskbar);
  EXPECT_FALSE(pet.focus);
  EXPECT_FALSE(pet.resizable);
  EXPECT_FALSE(pet.shadow);
  EXPECT_TRUE(pet.visible_on_all_workspaces);
  EXPECT_TRUE(pet.accept_first_mouse);
  EXPECT_TRUE(pet.focusable);
}

TEST(AppContextTest, ShellConfigCarriesIdentityUpdaterAndIcon) {
  const ShellConfig shell = shell_config(context());
  EXPECT_EQ(shell.product_name, "토브리");
  // The name is three Hangul syllables of three UTF-8 bytes each, so its size in bytes is 9.
  EXPECT_EQ(shell.product_name.size(), 9u);
  EXPECT_EQ(shell.version, "0.8.0");
  EXPECT_EQ(shell.identifier, "com.vandelcraftery.tovri");
  ASSERT_EQ(shell.windows.size(), 1u);
  EXPECT_EQ(shell.windows[0].title, shell.product_name);
  EXPECT_EQ(shell.permissions.size(), 52u);

  // The updater settings are JSON: a list of endpoints, passive install mode on Windows, and a
  // 152-character public key string.
  const Json& updater = shell.plugins.at("updater");
  EXPECT_EQ(updater.at("endpoints"),
            Json::array({"https://vandelcraftery.com/downloads/latest.json"}));
  EXPECT_EQ(updater.at("windows").at("installMode"), "passive");
  const std::string pubkey = updater.at("pubkey").get<std::string>();
  EXPECT_EQ(pubkey.size(), 152u);
  // The base64 of "untrusted comment: minisign public key ".
  EXPECT_TRUE(pubkey.starts_with("dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkg"));

  // The application's own 32-pixel icon: some pixels opaque, the corners clear.
  const std::string& icon = shell.default_window_icon_rgba;
  ASSERT_EQ(icon.size(), 32u * 32u * 4u);
  std::size_t opaque = 0;
  // Every fourth byte from index 3 is the alpha of one RGBA pixel. More than 100 nonzero alphas
  // means part of the icon is drawn, and icon[3] is the top-left pixel's alpha.
  for (std::size_t i = 3; i < icon.size(); i += 4) opaque += icon[i] != 0;
  EXPECT_GT(opaque, 100u);
  EXPECT_EQ(icon[3], 0);
}

TEST(EmbeddedAssetsTest, ContentTypeByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // The type comes from the extension of the last path segment, matched exactly, and ".txt" gets a
  // UTF-8 charset. No extension, a name that is only ".html", a dot in a directory name, an
  // upper-case extension or a trailing ".bak" all give application/octet-stream.
  for (const auto& c : std::initializer_list<Case>{
           {"/index.html", "text/html"},
           {"/assets/prefs-CTH_x3iN.js", "text/javascript"},
           {"/assets/pet-5Op5snPL.css", "text/css"},
           {"/fonts/Galmuri11.ttf", "font/ttf"},
           {"/fonts/Galmuri11.woff2", "font/woff2"},
           {"/fonts/Galmuri-OFL.txt", "text/plain; charset=utf-8"},
           {"/sounds/done.wav", "audio/wav"},
           {"/icon.png", "image/png"},
           {"/icon.svg", "image/svg+xml"},
           {"/favicon.ico", "image/x-icon"},
           {"/html", "application/octet-stream"},
           {"/.html", "application/octet-stream"},
           {"/assets.js/readme", "application/octet-stream"},
           {"/index.HTML.bak", "application/octet-stream"},
       }) {
    EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
  }
}

#ifndef _WIN32
// Only the Linux build has a shell, and with it the embedded front end.
TEST(EmbeddedAssetsTest, ServesThePagesByExactPath) {
  const ShellConfig shell = shell_config(context());
  const auto index = shell.asset("/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->content_type, "text/html");
  EXPECT_NE(index->bytes.find("<canvas id=\"pet\""), std::string::npos);
  for (const char* page : {"/settings.html", "/play.html"}) {
    const auto found = shell.asset(page);
    ASSERT_TRUE(found.has_value()) << page;
    EXPECT_TRUE(found->bytes.starts_with("<!doctype html>")) << page;
  }

  // The pixel font exactly as the font package ships it, in the form the web view reads
  // compressed (so serving it decodes nothing here).
  const auto font = shell.asset("/fonts/Galmuri11.woff2");
  ASSERT_TRUE(font.has_value());
  // The reference copy is the font installed under the web front end's node_modules, reached from
  // the fixtures directory two levels up. It must be the same size and equal byte for byte.
  const auto packaged =
      test::read_file(std::filesystem::path(TOVRI_FIXTURES) / ".." / ".." / "web" / "node_modules" /
                      "galmuri" / "dist" / "Galmuri11.woff2");
  ASSERT_GT(packaged.size(), 10000u);
  EXPECT_EQ(font->bytes.size(), packaged.size());
  EXPECT_TRUE(font->bytes == packaged);
  EXPECT_EQ(font->content_type, "font/woff2");
  // Only the WOFF2 form of the font is embedded, not the TTF; the accompanying .txt file is
  // embedded too.
  EXPECT_FALSE(shell.asset("/fonts/Galmuri11.ttf").has_value());
  EXPECT_TRUE(shell.asset("/fonts/Galmuri-OFL.txt").has_value());

  // Lookup uses the exact string. A missing leading slash, a trailing slash, a case change, a
  // doubled slash and "./" are not normalised, and neither the root nor the empty path maps to
  // index.html.
  for (const char* missing : {"/missing.html", "index.html", "/index.html/", "/Index.html",
                              "//index.html", "/./index.html", "/", ""}) {
    EXPECT_FALSE(shell.asset(missing).has_value()) << missing;
  }
}

// Looking each file up must give bytes of its recorded size. The test also requires at least one
// file under "/assets/prefs-".
TEST(EmbeddedAssetsTest, EveryFileDecompressesToItsSize) {
  const EmbeddedAssets assets = embedded_front_end();
  ASSERT_FALSE(assets.files.empty());
  bool shared_chunk = false;
  for (const auto& file : assets.files) {
    const auto found = find_asset(assets, file.path);
    ASSERT_TRUE(found.has_value()) << file.path;
    EXPECT_EQ(found->bytes.size(), file.size) << file.path;
    shared_chunk = shared_chunk || file.path.starts_with("/assets/prefs-");
  }
  EXPECT_TRUE(shared_chunk);
}

TEST(EmbeddedAssetsTest, DamagedBytesGiveNothing) {
  const EmbeddedAssets assets = embedded_front_end();
  ASSERT_FALSE(assets.files.empty());
  // One Brotli-compressed file and one stored as is, so both kinds of lookup meet a wrong size and
  // a truncated stream.
  const auto packed = std::ranges::find_if(assets.files, [](const auto& f) { return f.brotli; });
  const auto kept = std::ranges::find_if(assets.files, [](const auto& f) { return !f.brotli; });
  ASSERT_NE(packed, assets.files.end());
  ASSERT_NE(kept, assets.files.end());  // the font
  // A recorded size that does not match, and a stream cut short; both kinds of file.
  for (const EmbeddedFile& first : {*packed, *kept}) {
    // The same stored bytes with a recorded size one byte too large must make find_asset return
    // nothing.
    const EmbeddedFile wrong_size[] = {
        {first.path, first.stored, first.stored_size, first.size + 1, first.brotli}};
    EXPECT_FALSE(find_asset(EmbeddedAssets{wrong_size}, first.path).has_value()) << first.path;
    // Only half the stored length is kept, so a Brotli stream ends early and uncompressed bytes
    // fall short of the size. Either way nothing may be returned.
    const EmbeddedFile cut[] = {
        {first.path, first.stored, first.stored_size / 2, first.size, first.brotli}};
    EXPECT_FALSE(find_asset(EmbeddedAssets{cut}, first.path).has_value()) << first.path;
  }
}
#else
// On Windows the embedded file list is empty, so the shell serves no pages.
TEST(EmbeddedAssetsTest, WindowsBuildHasNoFrontEnd) {
  EXPECT_TRUE(embedded_front_end().files.empty());
  EXPECT_FALSE(shell_config(context()).asset("/index.html").has_value());
}
#endif

// Test builds point the updater at a server of their own; release builds ignore the variable.
TEST(AppContextTest, UpdaterEndpointFromTheEnvironmentOnlyInTestBuilds) {
  test::ScopedEnv endpoint("TOVRI_UPDATER_ENDPOINT", "http://127.0.0.1:9/latest.json");
  // An empty asset set is enough because only the updater plugin config is read. Whether the build
  // defines TOVRI_TEST_BUILD_READS_ENDPOINT decides which endpoint list is expected.
  const Json updater = shell_config(generate_app_context(EmbeddedAssets{})).plugins.at("updater");
#if defined(TOVRI_TEST_BUILD_READS_ENDPOINT)
  EXPECT_EQ(updater.at("endpoints"), Json::array({"http://127.0.0.1:9/latest.json"}));
#else
  EXPECT_EQ(updater.at("endpoints"),
            Json::array({"https://vandelcraftery.com/downloads/latest.json"}));
#endif
}

}  // namespace
}  // namespace tovri
