#pragma once
// The constant description of the application that the host hands to the shell: identity, the
// pet window, the pages' security policy and permissions, the updater's settings, the embedded
// front end and the default window icon. Built once at start-up and never changed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/embedded_assets.hpp"
#include "shell/shell.hpp"

namespace tovri {

struct AppIdentity {
  std::string product_name;  // also the pet window's title
  std::string main_binary_name;
  std::string version;
  std::string identifier;  // names the data folder
};

struct SecurityConfig {
  std::string content_security_policy;
};

struct BuildConfig {
  bool embedded_front_end = true;
  std::string dev_url;  // where development builds load the pages from instead
};

struct BundleConfig {
  std::vector<std::string> icons;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file
  std::string windows_install_mode;
};

struct AppConfig {
  AppIdentity identity;
  std::vector<WindowSpec> windows;
  SecurityConfig security;
  BuildConfig build;
  BundleConfig bundle;
  UpdaterConfig updater;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

struct AppContext {
  AppConfig config;
  PackageInfo package;
  std::shared_ptr<const EmbeddedAssets> embedded_assets;
  std::string default_window_icon;  // 32 x 32, 8-bit RGBA
  PermissionTable permissions;
};

AppContext generate_app_context(EmbeddedAssets embedded_assets);

// What the shell takes: the identity, the windows to make, the policy, the permissions, the
// facility settings, the file lookup and the default icon.
ShellConfig shell_config(const AppContext& context);

// The pages' permissions: the facility commands the pet, settings and play windows may call.
PermissionTable page_permissions();

// The update manifest's address: the build setting, or in test builds the environment's
// TOVRI_UPDATER_ENDPOINT when set.
std::string updater_endpoint();

// The policy the shell sends with every page.
std::string content_security_policy();

// The window the shell makes when its loop is ready.
WindowSpec pet_window_spec();

// The 32-pixel application icon as 32 x 32 RGBA pixels (4,096 bytes), made by the build.
std::string_view default_window_icon_rgba();

}  // namespace tovri
