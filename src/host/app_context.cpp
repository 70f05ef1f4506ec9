/*
 * Builds the application's fixed description once: identity strings, the single pet window, a
 * content security policy that adds the build's origins, the updater endpoint and key, and the
 * embedded front end. shell_config then copies the parts the shell needs into a ShellConfig, and
 * wraps file lookup in a function that keeps the asset table alive.
 */
#include "host/app_context.hpp"

#include <app_settings.hpp>
#include <utility>

#include "platform/bundle_identifier.hpp"
#include "platform/environment.hpp"

namespace tovri {

namespace {

constexpr char PRODUCT_NAME[] = "토브리";
constexpr char PACKAGE_NAME[] = "tovri";
constexpr char MAKER[] = "vandelcraftery";
constexpr char DESCRIPTION[] = "화면 한쪽에 사는 데스크톱 펫";
constexpr char DEV_URL[] = "http://localhost:1420";

}  // namespace

std::string content_security_policy() {
  // The build's origins are appended after the last directive, connect-src, so they widen only
  // where pages may connect; a directive added after connect-src would receive them instead.
  std::string policy =
      "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
      "font-src 'self'; media-src 'self'; connect-src 'self' ipc:";
  for (const char* source : {app_settings::kIpcOrigin, app_settings::kWeatherOrigin,
                             app_settings::kAirQualityOrigin, app_settings::kSiteOrigin}) {
    policy += ' ';
    policy += source;
  }
  return policy;
}

WindowSpec pet_window_spec() {
  WindowSpec spec;
  spec.label = "pet";
  spec.url = "index.html";
  spec.title = PRODUCT_NAME;
  // The page sizes and places the window itself as soon as it runs.
  spec.width = 300;
  spec.height = 160;
  spec.center = false;
  spec.visible = false;  // the page shows it once it has drawn
  spec.transparent = true;
  spec.decorations = false;
  spec.always_on_top = true;
  spec.skip_taskbar = true;
  spec.resizable = false;
  spec.focus = false;
  spec.shadow = false;
  spec.visible_on_all_workspaces = true;
  spec.accept_first_mouse = true;
  spec.maximizable = true;
  spec.minimizable = true;
  spec.closable = true;
  spec.focusable = true;
  spec.drag_drop_enabled = true;
  return spec;
}

std::string updater_endpoint() {
  // When the build setting is false, the environment is never read. An unset or empty variable
  // falls back to the built-in endpoint.
  if constexpr (app_settings::kUpdaterEndpointFromEnvironment) {
    if (auto endpoint = env_var("TOVRI_UPDATER_ENDPOINT"); endpoint && !endpoint->empty())
      return *endpoint;
  }
  return app_settings::kUpdaterEndpoint;
}

AppContext generate_app_context(EmbeddedAssets embedded_assets) {
  AppContext context;
  AppConfig& config = context.config;
  // The version and identifier come from build settings, so the identity, package and shell all
  // report the same values.
  config.identity = {PRODUCT_NAME, PACKAGE_NAME, app_settings::kVersion, BUNDLE_IDENTIFIER};
  config.windows = {pet_window_spec()};
  config.security.content_security_policy = content_security_policy();
  // Marks the front end as embedded; the development URL is kept alongside for builds that load
  // pages from there instead.
  config.build = {true, DEV_URL};
  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  // Exactly one endpoint, chosen once at start-up.
  config.updater.endpoints = {updater_endpoint()};
  config.updater.pubkey = app_settings::kUpdaterPubkey;
  config.updater.windows_install_mode = "passive";

  context.package = {PRODUCT_NAME, app_settings::kVersion, {MAKER}, DESCRIPTION, PACKAGE_NAME};
  // EmbeddedAssets holds a span, so only the view is copied; the file bytes stay in the
  // executable's read-only data.
  context.embedded_assets = std::make_shared<const EmbeddedAssets>(embedded_assets);
  // Copies the build's icon pixels into an owned string that the context and shell share by value.
  context.default_window_icon = std::string(default_window_icon_rgba());
  context.permissions = page_permissions();
  return context;
}

ShellConfig shell_config(const AppContext& context) {
  const AppConfig& config = context.config;
  ShellConfig shell;
  shell.product_name = config.identity.product_name;
  shell.version = config.identity.version;
  shell.identifier = config.identity.identifier;
  shell.windows = config.windows;
  shell.content_security_policy = config.security.content_security_policy;
  shell.permissions = context.permissions;
  // Starts plugins as an empty object, so updater is its only entry.
  shell.plugins = Json::object();
  shell.plugins["updater"] = {
      {"endpoints", config.updater.endpoints},
      {"pubkey", config.updater.pubkey},
      {"windows", {{"installMode", config.updater.windows_install_mode}}},
  };
  // The lambda captures the shared pointer by value, so lookups keep working after the context
  // itself is gone.
  shell.asset = [assets = context.embedded_assets](std::string_view path) {
    return find_asset(*assets, path);
  };
  shell.default_window_icon_rgba = context.default_window_icon;
  return shell;
}

}  // namespace tovri
