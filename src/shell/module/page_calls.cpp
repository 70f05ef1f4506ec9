// The pages' posts: each call routed to the host's commands or a facility, the answers of one
// post gathered and sent to its page as one script.
#include <utility>

#include "shell/module/module_shell.hpp"

namespace tovri {

namespace {

void answer_page(ModuleShell& shell, std::uint64_t view, std::optional<std::int64_t> id, bool ok,
                 const std::string& text) {
  if (!id) return;  // sent one way
  std::string script = answer_script(*id, ok, text);
  auto deliver = [&shell, view, script = std::move(script)] {
    if (shell.views.count(view)) run_in_page(shell, view, script, PageScript::answer);
  };
  if (shell.on_loop()) {
    deliver();
  } else {
    post(shell, 0, std::move(deliver));
  }
}

void run_page_message(ModuleShell& shell, std::uint64_t view, const char* label,
                      PageMessage message) {
  if (message.error) return answer_page(shell, view, message.id, false, *message.error);

  const std::optional<std::int64_t> id = message.id;
  CommandCall call(message.cmd, std::move(message.args), label,
                   [&shell, view, id](bool ok, const std::string& answer) {
                     answer_page(shell, view, id, ok, answer);
                   });
  if (auto key = split_facility_key(call.name())) {
    if (!facility_allowed(shell.setup.config.permissions, call.name(), call.label(), true)) {
      return call.reject(call.name() + " not allowed");
    }
    return run_facility(shell, *key, call, view);
  }
  if (!shell.setup.invoke_handler || !shell.setup.invoke_handler(call, shell.app)) {
    call.reject(command_not_found(call.name()));
  }
}

// The answers gathered so far, to their page.
void send_batch(ModuleShell& shell) {
  const auto scripts = std::exchange(shell.batch_scripts, {});
  const std::uint64_t view = shell.batch_view;
  if (scripts.empty() || !shell.views.count(view)) return;
  if (scripts.size() == 1) {
    shell.module->eval(shell.handle, view, scripts.front().c_str());
    return;
  }
  // Each on its own, as separate scripts would run: one that throws leaves the rest to run.
  std::string script;
  for (const auto& one : scripts) script += "try{" + one + "}catch(e){setTimeout(()=>{throw e;});}";
  shell.module->eval(shell.handle, view, script.c_str());
}

// Gathers the answers for one view while its post's calls run, and sends them as one: each
// script crossing into the web process wakes both processes.
class PostAnswers {
 public:
  PostAnswers(ModuleShell& shell, std::uint64_t view) : shell_(shell) {
    shell_.batch_view = view;
    shell_.batch_scripts.clear();
  }
  PostAnswers(const PostAnswers&) = delete;
  PostAnswers& operator=(const PostAnswers&) = delete;
  ~PostAnswers() {
    send_batch(shell_);
    shell_.batch_view = 0;
  }

 private:
  ModuleShell& shell_;
};

}  // namespace

void on_page_message(void* context, std::uint64_t view, const char* label, const char* page_uri,
                     const char* text) {
  auto& shell = *static_cast<ModuleShell*>(context);
  // Pages off the app origin, and frames without the bridge, get nothing.
  if (!is_app_page(page_uri) || !shell.views.count(view)) return;
  auto messages = parse_page_post(text, shell.token);
  if (messages.empty()) return;
  PostAnswers answers(shell, view);
  for (auto& message : messages) run_page_message(shell, view, label, std::move(message));
}

bool run_in_page(ModuleShell& shell, std::uint64_t view, const std::string& script,
                 PageScript kind) {
  if (shell.batch_view == view && view != 0) {
    if (kind == PageScript::answer) {
      shell.batch_scripts.push_back(script);
      return true;
    }
    // The answers before it go first, and on their own: the page runs what they resolved before
    // the event comes (a listener added as its listen is answered hears it).
    send_batch(shell);
  }
  return shell.module->eval(shell.handle, view, script.c_str()) != 0;
}

}  // namespace tovri
