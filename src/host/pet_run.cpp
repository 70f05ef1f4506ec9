/*
 * Starts the pet process. run builds the shell setup from the fixed facility list, the host
 * command table, the setup callback and the second-instance callback. It generates the embedded
 * app context on a large-stack thread, then hands everything to run_shell and returns its exit
 * code.
 */
#include "host/pet_run.hpp"

#include <cstdio>

#include "host/app_context.hpp"
#include "host/desktop_platform.hpp"
#include "host/host_commands.hpp"
#include "host/pet_setup.hpp"
#include "platform/large_stack_thread.hpp"
#include "shell/shell.hpp"

namespace tovri {

namespace {

constexpr int EXIT_START_FAILURE = 101;
// 8 × 1024 × 1024 = 8,388,608 bytes for the thread that generates the app context.
constexpr std::size_t CONTEXT_STACK_BYTES = 8u * 1024 * 1024;

// Registered in this order; the shell sets each one up with its defaults.
const std::vector<std::string> FACILITIES = {
    "single-instance", "store",   "autostart", "dialog",
    "opener",          "updater", "process",   "global-shortcut",
};

}  // namespace

int run() {
  DesktopServices desktop = platform_desktop_services();

  AppSetup setup;
  setup.facilities = FACILITIES;
  setup.invoke_handler = [desktop](const CommandCall& call, const AppHandle& app) {
    return invoke_handler(call, app, desktop);
  };
  setup.setup = [desktop](const AppHandle& app) { setup_app(app, desktop); };
  setup.on_second_instance = on_second_instance;

  std::optional<ShellConfig> config;
  bool context_failed = false;
  // No exception may leave the thread body, so any throw is recorded in context_failed. That flag
  // is checked after run_on_large_stack returns.
  auto thread = run_on_large_stack(CONTEXT_STACK_BYTES, [&] {
    try {
      config = shell_config(generate_app_context(embedded_front_end()));
    } catch (...) {
      context_failed = true;
    }
  });
  if (!thread) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", thread.error().c_str());
    return EXIT_START_FAILURE;
  }
  // A missing config without a recorded throw also fails start-up with 101.
  if (context_failed || !config) {
    std::fprintf(stderr, "내장 앱 구성을 만들지 못했다\n");
    return EXIT_START_FAILURE;
  }
  setup.config = std::move(*config);

  ShellRun result = run_shell(std::move(setup));
  if (result.build_error) {
    std::fprintf(stderr, "토브리를 시작하지 못했다: %s\n", result.build_error->c_str());
    return EXIT_START_FAILURE;
  }
  return result.exit_code;
}

}  // namespace tovri
