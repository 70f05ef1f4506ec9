// The facility commands agree in three places: what the pages are granted (the permission table
// of the app context), what the shell and its GTK module run, and the command table of
// docs/page-bridge.md. Reads the built module's own list of its commands (Linux).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "host/app_context.hpp"
#include "shell/module_abi.h"
#include "shell/module_shell.hpp"

namespace {

namespace fs = std::filesystem;

// Granted to the pages, not built yet: the facilities and commands the coming work adds. When one
// lands, its entry goes.
const std::set<std::string> NOT_YET_BUILT{};

// Granted by the shell's default permission sets, called by no page, and not provided.
const std::set<std::string> GRANTED_UNUSED{
    "app|shell_version",
    "app|bundle_type",
    "app|register_listener",
    "app|remove_listener",
    "app|supports_multiple_windows",
    "path",
    "webview",
    // A menu is made whole and never changed; pictures come from bytes only; the tray is made
    // once with its picture, menu and tooltip.
    "image|from_bytes",
    "image|from_path",
    "image|rgba",
    "image|size",
    "menu|append",
    "menu|prepend",
    "menu|insert",
    "menu|remove",
    "menu|remove_at",
    "menu|items",
    "menu|get",
    "menu|create_default",
    "menu|set_as_app_menu",
    "menu|set_as_window_menu",
    "menu|text",
    "menu|set_text",
    "menu|is_enabled",
    "menu|set_enabled",
    "menu|set_accelerator",
    "menu|set_as_windows_menu_for_nsapp",
    "menu|set_as_help_menu_for_nsapp",
    "menu|is_checked",
    "menu|set_checked",
    "menu|set_icon",
    "tray|get_by_id",
    "tray|remove_by_id",
    "tray|set_title",
    "tray|set_visible",
    "tray|set_temp_dir_path",
    "tray|set_icon_with_as_template",
    "tray|set_show_menu_on_left_click",
    "window|get_all_windows",
    "window|is_fullscreen",
    "window|is_minimized",
    "window|is_maximized",
    "window|is_focused",
    "window|is_decorated",
    "window|is_resizable",
    "window|is_maximizable",
    "window|is_minimizable",
    "window|is_closable",
    "window|is_visible",
    "window|is_enabled",
    "window|title",
    "window|monitor_from_point",
    "window|theme",
    "window|is_always_on_top",
    "window|activity_name",
    "window|scene_identifier",
    "window|internal_toggle_maximize",
    "store|get_store",
    "store|clear",
    "store|reset",
    "store|values",
    "store|entries",
    "store|length",
    "store|reload",
};

std::string facility_of(const std::string& key) { return key.substr(0, key.find('|')); }

// The list entry that names `key` (the key itself or its facility), or nothing.
const std::string* listed(const std::set<std::string>& list, const std::string& key) {
  for (const auto& entry : {key, facility_of(key)}) {
    if (auto it = list.find(entry); it != list.end()) return &*it;
  }
  return nullptr;
}

std::set<std::string> granted() {
  std::set<std::string> out;
  const std::string prefix = "plugin:";
  for (const auto& [key, grants] : tovri::page_permissions()) out.insert(key.substr(prefix.size()));
  return out;
}

std::set<std::string> implemented() {
  const auto shell = tovri::shell_facility_commands();
  std::set<std::string> out(shell.begin(), shell.end());
  const fs::path module = fs::path(TOVRI_EXE).parent_path() / TOVRI_SHELL_MODULE_FILE;
  void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    ADD_FAILURE() << dlerror();
    return out;
  }
  auto entry =
      reinterpret_cast<tovri_shell_module_entry_fn>(dlsym(library, TOVRI_SHELL_MODULE_ENTRY));
  const tovri_shell_module* table = entry ? entry() : nullptr;
  if (table == nullptr || table->abi_version != TOVRI_SHELL_ABI_VERSION) {
    ADD_FAILURE() << "no module table of this version in " << module;
    return out;
  }
  char* text = table->facility_commands();
  for (const auto& key : tovri::Json::parse(text)) out.insert(key.get<std::string>());
  table->free_text(text);
  return out;  // the module stays loaded: its static objects outlive the test
}

// The command table of the document: each row's first cell names "plugin:<facility>|<command>"
// and then more commands of the same facility; the whole row, by key.
std::map<std::string, std::string> documented() {
  std::map<std::string, std::string> out;
  std::ifstream in(fs::path(TOVRI_DOCS) / "page-bridge.md");
  EXPECT_TRUE(in) << "docs/page-bridge.md";
  const std::regex name("`([^`]+)`");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| `plugin:", 0) != 0) continue;
    const std::string first = line.substr(2, line.find(" | ", 2) - 2);
    std::string facility;
    for (std::sregex_iterator it(first.begin(), first.end(), name), end; it != end; ++it) {
      std::string command = (*it)[1];
      if (command.rfind("plugin:", 0) == 0) {
        const auto bar = command.find("\\|");
        facility = command.substr(7, bar - 7);
        command = command.substr(bar + 2);
      }
      out[facility + "|" + command] = line;
    }
  }
  return out;
}

TEST(FacilityAgreement, GrantsImplementationAndDocumentAgree) {
  const auto grants = granted();
  const auto built = implemented();
  const auto doc = documented();
  ASSERT_FALSE(built.empty());
  ASSERT_FALSE(doc.empty());

  for (const auto& key : grants) {
    const std::string* not_built = listed(NOT_YET_BUILT, key);
    const std::string* unused = listed(GRANTED_UNUSED, key);
    if (built.count(key)) {
      EXPECT_FALSE(not_built || unused) << key << " is built now: take it off its list";
    } else {
      EXPECT_TRUE(not_built || unused) << key << " is granted to the pages but nothing runs it";
    }
  }
  for (const auto* list : {&NOT_YET_BUILT, &GRANTED_UNUSED}) {
    for (const auto& entry : *list) {
      bool any = false;
      for (const auto& key : grants) any = any || key == entry || facility_of(key) == entry;
      EXPECT_TRUE(any) << entry << " is listed but granted to no page";
    }
  }

  for (const auto& key : built) {
    auto row = doc.find(key);
    if (row == doc.end()) {
      ADD_FAILURE() << key << " runs but docs/page-bridge.md does not list it";
    } else if (!grants.count(key)) {
      EXPECT_NE(row->second.find("not granted"), std::string::npos)
          << key << " is not granted to the pages: its row says so";
    }
  }
  for (const auto& [key, row] : doc) {
    EXPECT_TRUE(built.count(key)) << key << " is in docs/page-bridge.md but nothing runs it";
  }
}

}  // namespace
