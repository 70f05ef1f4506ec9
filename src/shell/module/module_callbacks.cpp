// What the shell gives the module: the start, the pages' files, closed windows and the answers
// of the module's facilities; the posts and events are in page_calls.cpp and page_events.cpp.
#include <memory>

#include "shell/module/module_shell.hpp"
#include "shell/module/module_windows.hpp"

namespace tovri {

namespace {

void on_ready(void* context) {
  auto& shell = *static_cast<ModuleShell*>(context);
  // A window that cannot be built is left out; the host hears of it when it asks for it.
  for (const auto& spec : shell.setup.config.windows) (void)build_on_loop(shell, spec);
  if (shell.setup.setup) shell.setup.setup(shell.app);
  // Later starts are taken from now on: before, the pet window they speak to did not exist (they
  // wait in the socket's backlog meanwhile).
  ModuleShell* s = &shell;
  serve_second_starts(shell.instance, [s](SecondStart start) {
    post(*s, 0, [s, start = std::move(start)] {
      if (s->setup.on_second_instance) s->setup.on_second_instance(s->app, start.args, start.cwd);
    });
  });
}

void on_serve(void* context, const char* path, void* request, tovri_shell_respond_fn respond) {
  auto& shell = *static_cast<ModuleShell*>(context);
  const auto& asset_of = shell.setup.config.asset;
  std::optional<Asset> asset = asset_of ? asset_of(path) : std::nullopt;
  if (!asset) return;  // the module answers 404
  const bool html = asset->content_type.rfind("text/html", 0) == 0;
  tovri_shell_response response{200, asset->content_type.c_str(),
                                html ? shell.setup.config.content_security_policy.c_str() : nullptr,
                                asset->bytes.data(), asset->bytes.size()};
  respond(request, &response);
}

void on_closed(void* context, std::uint64_t view, const char*) {
  auto& shell = *static_cast<ModuleShell*>(context);
  shell.views.erase(view);
  std::erase_if(shell.listeners, [view](const auto& entry) { return entry.second.view == view; });
}

void on_reply(void*, void* reply, int ok, const char* text) {
  std::unique_ptr<CommandCall> call(static_cast<CommandCall*>(reply));
  if (ok != 0) {
    call->resolve_json_text(text != nullptr ? text : "null");
  } else {
    call->reject(text != nullptr ? text : "");
  }
}

}  // namespace

tovri_shell_host module_host(ModuleShell& shell) {
  return tovri_shell_host{&shell,          on_ready,  on_serve, on_page_message,
                          on_window_moved, on_closed, on_reply, on_module_event};
}

}  // namespace tovri
