// The module's one entry point and its loop: start, hand-over of work from other threads, end.
#include <glib-unix.h>

#include <csignal>
#include <memory>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "shell/gtk/facility.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace tovri::gtk {

char* copy_text(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

namespace {

struct Task {
  GtkShell* shell;
  tovri_shell_task_fn fn;
  void* data;
};

gboolean run_task(gpointer data) {
  auto* task = static_cast<Task*>(data);
  if (!task->shell->ended.load()) task->fn(task->data);
  delete task;
  return G_SOURCE_REMOVE;
}

gboolean quit_loop(gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  if (!shell->ended.exchange(true)) gtk_main_quit();
  return G_SOURCE_REMOVE;
}

gboolean on_ready(gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  shell->host.ready(shell->host.context);
  return G_SOURCE_REMOVE;
}

gboolean on_terminate(gpointer data) {
  // A polite end (logout, kill): leave the loop so the stores are written.
  auto* shell = static_cast<GtkShell*>(data);
  shell->exit_code.store(128 + SIGTERM);
  quit_loop(shell);
  return G_SOURCE_CONTINUE;
}

gboolean on_interrupt(gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  shell->exit_code.store(128 + SIGINT);
  quit_loop(shell);
  return G_SOURCE_CONTINUE;
}

void* create(const tovri_shell_host* host, const char* options_json, char** error) {
  *error = nullptr;
  Json options = Json::parse(options_json ? options_json : "{}", nullptr, false);
  if (!options.is_object()) {
    *error = copy_text("셸 모듈에 넘긴 설정을 읽지 못했다");
    return nullptr;
  }
  // Windows are placed, stacked, shaped and kept above through X11, which Wayland gives no
  // program: on a Wayland desktop the pet's windows are XWayland's. A GDK_BACKEND the user set
  // for Wayland programs would leave GDK no backend it may try, and the web processes would
  // follow it, so it is replaced for this process and its children.
  g_setenv("GDK_BACKEND", "x11", TRUE);
  gdk_set_allowed_backends("x11");
  // The web processes paint on the processor unless the user says otherwise. Skia's GPU painting
  // threads on Mesa's software rasterizer (no GPU: a virtual machine, a virtual display) now and
  // then crashed a web process, which leaves its window without a page; the pages are a few
  // hundred pixels, which the processor paints at little cost. The compositing stays as it is.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) {
    *error = copy_text("화면(X11 디스플레이)에 연결하지 못했다");
    return nullptr;
  }
  auto* shell = new GtkShell();
  shell->host = *host;
  shell->loop_thread = std::this_thread::get_id();
  shell->updater_settings = options.value("updater", Json::object());
  setup_web_context(*shell, options);
  watch_compositing(*shell);
  g_unix_signal_add(SIGTERM, on_terminate, shell);
  g_unix_signal_add(SIGINT, on_interrupt, shell);
  g_unix_signal_add(SIGHUP, on_terminate, shell);
  return shell;
}

int run(void* handle) {
  auto* shell = static_cast<GtkShell*>(handle);
  g_idle_add(on_ready, shell);
  if (!shell->ended.load()) gtk_main();
  shell->ended.store(true);
  return shell->exit_code.load();
}

void quit(void* handle, int code) {
  auto* shell = static_cast<GtkShell*>(handle);
  shell->exit_code.store(code);
  g_main_context_invoke(nullptr, quit_loop, shell);
}

int invoke(void* handle, unsigned delay_ms, tovri_shell_task_fn fn, void* data) {
  auto* shell = static_cast<GtkShell*>(handle);
  if (shell->ended.load()) return 0;
  auto* task = new Task{shell, fn, data};
  if (delay_ms == 0) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, task, nullptr);
  } else {
    g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, run_task, task, nullptr);
  }
  return 1;
}

int on_loop_thread(void* handle) {
  return static_cast<GtkShell*>(handle)->loop_thread == std::this_thread::get_id() ? 1 : 0;
}

uint64_t build_window(void* handle, const char* spec_json, char** error) {
  auto* shell = static_cast<GtkShell*>(handle);
  *error = nullptr;
  Json spec = Json::parse(spec_json ? spec_json : "", nullptr, false);
  Result<std::uint64_t> view =
      spec.is_object() ? build_web_window(*shell, spec) : Error{"invalid window spec"};
  if (!view) {
    *error = copy_text(view.error());
    return 0;
  }
  return *view;
}

int window_call(void* handle, const char* label, const char* op, const char* args_json,
                char** result) {
  auto* shell = static_cast<GtkShell*>(handle);
  const std::string command = op ? op : "";
  const Json args = Json::parse(args_json ? args_json : "{}", nullptr, false);
  // Window operations answer at once; the answer is here when the call is gone.
  auto answer = std::make_shared<std::pair<bool, std::string>>(false, "");
  bool found = false;
  {
    auto sink = [answer](bool ok, std::string text) { *answer = {ok, std::move(text)}; };
    const FacilityReply reply(sink, facility_key("window", command));
    found = run_module_command(*shell, "window", command, 0, label ? label : "", args, reply);
    if (!found) reply.error("command " + facility_key("window", command) + " not found");
  }
  *result = copy_text(answer->second);
  return found && answer->first ? 1 : 0;
}

int facility_call(void* handle, const char* facility, const char* command, uint64_t view,
                  const char* label, const void* args, void* reply) {
  return call_facility(*static_cast<GtkShell*>(handle), facility, command, view, label,
                       *static_cast<const Json*>(args), reply);
}

char* facility_commands() {
  Json list = Json::array();
  for (const auto& [facility, handlers] : ModuleFacilityHandlers::all()) {
    for (const auto& [command, handler] : handlers->commands()) {
      list.push_back(std::string(facility) + "|" + std::string(command));
    }
  }
  return copy_text(list.dump());
}

int eval(void* handle, uint64_t view, const char* script) {
  auto* shell = static_cast<GtkShell*>(handle);
  for (auto& [label, window] : shell->windows) {
    if (window->view_id == view) {
      run_page_script(*window, script);
      return 1;
    }
  }
  return 0;
}

void free_text(char* text) { std::free(text); }

const tovri_shell_module MODULE = {
    TOVRI_SHELL_ABI_VERSION,
    create,
    run,
    quit,
    invoke,
    on_loop_thread,
    build_window,
    window_call,
    facility_call,
    facility_commands,
    eval,
    free_text,
};

}  // namespace
}  // namespace tovri::gtk

extern "C" __attribute__((visibility("default"))) const tovri_shell_module*
tovri_shell_module_v1() {
  return &tovri::gtk::MODULE;
}
