// The facility commands agree in four places: the facilities' descriptors, what the shell and its
// GTK module run, what the pages are granted (the permission table of the app context, made from
// the descriptors) and the command table of docs/page-bridge.md. Reads the built module's own
// list of its commands (Linux).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "host/app_context.hpp"
#include "shell/module_abi.h"
#include "shell/descriptors/facility_registry.hpp"
#include "shell/module/module_shell.hpp"

namespace {

namespace fs = std::filesystem;

// The commands of the facilities' descriptors that run on `side`, as "<facility>|<command>".
std::set<std::string> described(tovri::RunsIn side) {
  std::set<std::string> out;
  for (const auto* facility : tovri::facility_registry()) {
    if (facility->runs_in != side) continue;
    for (const auto& command : facility->commands) {
      out.insert(std::string(facility->name) + "|" + std::string(command.name));
    }
  }
  return out;
}

std::set<std::string> granted() {
  std::set<std::string> out;
  const std::string prefix = "plugin:";
  for (const auto& [key, grants] : tovri::page_permissions()) out.insert(key.substr(prefix.size()));
  return out;
}

std::set<std::string> in_shell() {
  const auto shell = tovri::shell_facility_commands();
  return {shell.begin(), shell.end()};
}

std::set<std::string> in_module() {
  std::set<std::string> out;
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

std::set<std::string> joined(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out = a;
  out.insert(b.begin(), b.end());
  return out;
}

TEST(FacilityAgreement, DescriptorsHandlersGrantsAndDocumentAgree) {
  const auto shell = in_shell();
  const auto module = in_module();
  const auto built = joined(shell, module);
  const auto doc = documented();
  ASSERT_FALSE(module.empty());
  ASSERT_FALSE(doc.empty());

  // Each descriptor's commands have handlers on the side it names, and nothing else runs.
  EXPECT_EQ(described(tovri::RunsIn::shell), shell);
  EXPECT_EQ(described(tovri::RunsIn::module), module);

  for (const auto& key : granted()) {
    EXPECT_TRUE(built.count(key)) << key << " is granted to the pages but nothing runs it";
  }

  const auto grants = granted();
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
