// The desktop shell as the host sees it: the data folder, the single instance, the GTK module
// loaded and started, and the stores written when its loop ends.
#include <algorithm>
#include <filesystem>

#include "platform/bundle_identifier.hpp"
#include "platform/file_ops.hpp"
#include "platform/folders.hpp"
#include "platform/linux/runtime_module.hpp"
#include "platform/path_text.hpp"
#include "platform/private_files.hpp"
#include "platform/process_id.hpp"
#include "platform/process_restart.hpp"
#include "platform/random.hpp"
#include "shell/language_tags.hpp"
#include "shell/module/module_shell.hpp"
#include "text/base64.hpp"

namespace tovri {

namespace {

std::vector<std::string> own_command_line() {
  const std::string text = read_file_bytes("/proc/self/cmdline").value_or("");
  std::vector<std::string> args;
  std::string current;
  for (char c : text) {
    if (c == '\0') {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
}

std::string module_problem_text(ModuleProblem problem, const std::string& why) {
  switch (problem) {
    case ModuleProblem::missing: break;
    case ModuleProblem::unloadable: return "데스크톱 셸 모듈을 불러오지 못했다: " + why;
    case ModuleProblem::none:
    case ModuleProblem::mismatched: return "데스크톱 셸 모듈의 판이 이 실행 파일과 맞지 않다";
  }
  return std::string("데스크톱 셸 모듈(") + TOVRI_SHELL_MODULE_FILE + ")을 찾지 못했다";
}

ShellRun failed(std::string error) { return ShellRun{101, std::move(error)}; }

}  // namespace

ShellRun run_shell(AppSetup setup) {
  const std::string identifier =
      setup.config.identifier.empty() ? BUNDLE_IDENTIFIER : setup.config.identifier;
  const auto data_dir = roaming_data_dir() / identifier;
  // Owner-only before anything goes in it: the hook token, the stores, the web views' data and
  // perhaps the instance socket. Another user's folder would hand them all over, so the pet
  // does not start; a folder that cannot be made only costs what would have been kept in it.
  const PrivateDir folder = make_private_dir(data_dir);
  if (folder == PrivateDir::other_owner) {
    return failed("데이터 폴더(" + path_to_utf8(data_dir) + ")의 주인이 다른 사용자다");
  }
  // What others put in it while it was open to them is not used.
  if (folder == PrivateDir::ready) set_aside_foreign_files(data_dir);

  std::shared_ptr<SingleInstance> instance;
  const bool guarded = std::find(setup.facilities.begin(), setup.facilities.end(),
                                 FACILITY_SINGLE_INSTANCE) != setup.facilities.end();
  if (guarded) {
    std::error_code ec;
    SecondStart start{own_command_line(), std::filesystem::current_path(ec).string()};
    auto claim = claim_single_instance(single_instance_socket_path(identifier, data_dir), start);
    if (claim.handed_over) return ShellRun{0, std::nullopt};
    instance = claim.listener;
  }

  const auto loaded = load_runtime_module<tovri_shell_module>(
      TOVRI_SHELL_MODULE_FILE, TOVRI_SHELL_MODULE_ENTRY, TOVRI_SHELL_ABI_VERSION);
  if (loaded.table == nullptr) {
    release_single_instance(instance);
    return failed(module_problem_text(loaded.problem, loaded.why));
  }
  const tovri_shell_module* module = loaded.table;

  // Lives until the process ends: other threads may still hold the application handle.
  auto* shell = new ModuleShell();
  shell->setup = std::move(setup);
  shell->module = module;
  shell->token = random_token(2);
  shell->settings_stores.folder = data_dir;
  shell->instance = instance;

  // GLib comes with the module; the executable links none of it.
  std::vector<std::string> locales;
  using LanguageNames = const char* const* (*)();
  if (auto names = library_function<LanguageNames>(loaded.library, "g_get_language_names")) {
    for (const char* const* name = names(); name && *name; ++name) locales.emplace_back(*name);
  }
  Json options{{"scheme", APP_SCHEME},
               {"host", APP_HOST},
               {"languages", language_tags(locales)},
               {"data_dir", data_dir.string()}};
  const std::string& icon = shell->setup.config.default_window_icon_rgba;
  if (!icon.empty()) options["icon_rgba"] = base64_encode(icon);
  // The updater (in the module) checks against the running version and replaces the
  // installation of the executable as it was started.
  Json updater = shell->setup.config.plugins.is_object()
                     ? shell->setup.config.plugins.value("updater", Json::object())
                     : Json::object();
  if (updater.is_object()) {
    updater["version"] = shell->setup.config.version;
    updater["exe"] = start_exe_path().string();
    updater["pid"] = current_process_id();
    options["updater"] = updater;
  }

  static tovri_shell_host host;
  host = module_host(*shell);
  char* error = nullptr;
  shell->handle = module->create(&host, json_text(options).c_str(), &error);
  if (shell->handle == nullptr) {
    std::string why = error ? error : "?";
    if (error) module->free_text(error);
    release_single_instance(instance);
    return failed(why);
  }
  shell->app = AppHandle(make_ops(*shell));

  const int code = module->run(shell->handle);
  shell->loop_ended.store(true);
  save_changed_stores(shell->settings_stores);
  release_single_instance(instance);
  return ShellRun{code, std::nullopt};
}

}  // namespace tovri
