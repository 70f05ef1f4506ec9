#pragma once
// The shell on the GTK module as its own files share it: the loaded module, the pages' web views,
// the event listeners, the stores, and the table of the facilities the pages call.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/facility_shell.hpp"
#include "shell/global_shortcuts.hpp"
#include "shell/module_abi.h"
#include "shell/page_bridge.hpp"
#include "shell/settings_store.hpp"
#include "shell/shell.hpp"
#include "shell/single_instance.hpp"
#include "text/result.hpp"

namespace tovri {

struct Listener {
  std::uint64_t view;
  std::string event;
};

struct ModuleShell final : FacilityShell {
  AppSetup setup;
  const tovri_shell_module* module = nullptr;
  void* handle = nullptr;
  std::string token;
  AppHandle app;
  std::atomic<bool> loop_ended{false};

  // Owned by the loop thread.
  std::map<std::uint64_t, std::string> views;  // web view to its window's label
  std::map<std::uint64_t, Listener> listeners;
  std::uint64_t next_listener = 1;
  SettingsStores settings_stores;
  std::shared_ptr<SingleInstance> instance;
  std::unique_ptr<GlobalShortcuts> global_shortcuts;  // made at the first use
  // While the calls of one post run: the view that posted them and the scripts for it so far,
  // sent as one when the last call has run.
  std::uint64_t batch_view = 0;
  std::vector<std::string> batch_scripts;

  bool has_facility(std::string_view name) const {
    return std::find(setup.facilities.begin(), setup.facilities.end(), name) !=
           setup.facilities.end();
  }
  bool on_loop() const { return module->on_loop_thread(handle) != 0; }

  // The shell as its own facilities see it (facility_calls.cpp).
  const ShellConfig& config() const override { return setup.config; }
  std::uint64_t add_listener(std::uint64_t view, std::string event) override;
  void remove_listener(std::uint64_t view, std::uint64_t id) override;
  void deliver_event(const std::string& label, const std::string& event,
                     const Json& payload) override;
  SettingsStores& stores() override { return settings_stores; }
  GlobalShortcuts& shortcuts(GlobalShortcuts::Post post) override;
  const GlobalShortcuts* shortcuts_made() const override { return global_shortcuts.get(); }
  bool post(unsigned delay_ms, std::function<void()> work) override;
  void exit(int code) override;
  void release_instance() override;
};

// What the shell gives the module: its callbacks, with `shell` as their context.
tovri_shell_host module_host(ModuleShell& shell);

// Module callbacks (loop thread): a page's post, a window's move, an event a module facility
// raises.
void on_page_message(void* context, std::uint64_t view, const char* label, const char* page_uri,
                     const char* text);
void on_window_moved(void* context, std::uint64_t view, const char* label, int x, int y);
void on_module_event(void* context, std::uint64_t view, const char* event,
                     const char* payload_json);

// The host's own operations on the shell (shell.hpp's ShellOps), each handed to the loop thread.
std::shared_ptr<ShellOps> make_ops(ModuleShell& shell);

// Loop thread: runs `script` in the page of `view`; false when the module has no such view. While
// a post of that page is being answered, its answers are gathered and leave as one script, ahead
// of any other script for it.
enum class PageScript { answer, other };
bool run_in_page(ModuleShell& shell, std::uint64_t view, const std::string& script,
                 PageScript kind);

// Hands `work` to the loop thread, after `delay_ms`; false when the loop has ended.
bool post(ModuleShell& shell, unsigned delay_ms, std::function<void()> work);

// Loop thread: raises `event` on the web views of `label` (every view when empty) that listen.
void deliver_event(ModuleShell& shell, const std::string& label, const std::string& event,
                   const Json& payload);

// Loop thread: a window call through the module; the JSON result text or the error text.
Result<std::string> window_call(ModuleShell& shell, const std::string& label, const std::string& op,
                                const Json& args);

// Loop thread: runs a page's facility command, allowed already: the shell's own facilities from
// their handlers, every other one in the module.
void run_facility(ModuleShell& shell, const FacilityCommand& key, const CommandCall& call,
                  std::uint64_t view);

// The commands of the facilities the shell runs itself, as "<facility>|<command>".
std::vector<std::string> shell_facility_commands();

// The shell's answer to a command nobody has.
std::string command_not_found(const std::string& cmd);

}  // namespace tovri
