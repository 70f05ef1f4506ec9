// The desktop shell as the host sees it, on the GTK module: loads the module, serves the app's
// pages and answers the pages' commands; the facilities run from their table
// (shell_facilities.cpp).
#include "shell/shell.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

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
#include "shell/module_shell.hpp"
#include "text/base64.hpp"

namespace tovri {

namespace {

// Runs `work` on the loop thread and gives its result: at once there, else by waiting for the
// loop; `ended` when the loop is gone.
template <typename R>
R on_loop(ModuleShell& shell, std::function<R()> work, R ended) {
  if (shell.on_loop()) return work();
  struct Wait {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<R> result;
  };
  auto wait = std::make_shared<Wait>();
  const bool posted = post(shell, 0, [wait, work = std::move(work)] {
    R result = work();
    std::lock_guard lock(wait->mutex);
    wait->result = std::move(result);
    wait->done.notify_all();
  });
  if (!posted) return ended;
  std::unique_lock lock(wait->mutex);
  while (!wait->result) {
    if (!wait->done.wait_for(lock, std::chrono::milliseconds(100),
                             [&] { return wait->result.has_value(); }) &&
        shell.loop_ended.load()) {
      return ended;
    }
  }
  return std::move(*wait->result);
}

std::string take_text(ModuleShell& shell, char* text) {
  std::string out = text ? text : "";
  if (text) shell.module->free_text(text);
  return out;
}

const char* op_name(WindowOp op) {
  switch (op) {
    case WindowOp::show: return "show";
    case WindowOp::hide: return "hide";
    case WindowOp::unminimize: return "unminimize";
    case WindowOp::focus: return "focus";
    case WindowOp::make_unfocusable: return "make_unfocusable";
  }
  return "";
}

bool label_exists(const ModuleShell& shell, const std::string& label) {
  for (const auto& [view, name] : shell.views) {
    if (name == label) return true;
  }
  return false;
}

Json spec_json(const WindowSpec& spec, const std::string& bridge) {
  Json out{{"label", spec.label},
           {"url", app_page_url(spec.url)},
           {"title", spec.title},
           {"width", spec.width},
           {"height", spec.height},
           {"center", spec.center},
           {"resizable", spec.resizable},
           {"maximizable", spec.maximizable},
           {"minimizable", spec.minimizable},
           {"closable", spec.closable},
           {"focusable", spec.focusable},
           {"visible", spec.visible},
           {"transparent", spec.transparent},
           {"decorations", spec.decorations},
           {"always_on_top", spec.always_on_top},
           {"skip_taskbar", spec.skip_taskbar},
           {"focus", spec.focus},
           {"visible_on_all_workspaces", spec.visible_on_all_workspaces},
           {"bridge_script", bridge}};
  if (spec.x && spec.y) {
    out["x"] = *spec.x;
    out["y"] = *spec.y;
  }
  if (spec.min_width) out["min_width"] = *spec.min_width;
  if (spec.min_height) out["min_height"] = *spec.min_height;
  if (spec.max_width) out["max_width"] = *spec.max_width;
  if (spec.max_height) out["max_height"] = *spec.max_height;
  return out;
}

// Loop thread.
std::optional<std::string> build_on_loop(ModuleShell& shell, const WindowSpec& spec) {
  if (label_exists(shell, spec.label)) {
    return "a window with the label `" + spec.label + "` already exists";
  }
  char* error = nullptr;
  const std::string text = json_text(spec_json(spec, page_bridge_script(spec.label, shell.token)));
  const std::uint64_t view = shell.module->build_window(shell.handle, text.c_str(), &error);
  if (view == 0) return take_text(shell, error);
  shell.views[view] = spec.label;
  return std::nullopt;
}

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

// Module callbacks (loop thread).

void on_ready(void* context) {
  auto& shell = *static_cast<ModuleShell*>(context);
  for (const auto& spec : shell.setup.config.windows) build_on_loop(shell, spec);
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

void on_message(void* context, std::uint64_t view, const char* label, const char* page_uri,
                const char* text) {
  auto& shell = *static_cast<ModuleShell*>(context);
  // Pages off the app origin, and frames without the bridge, get nothing.
  if (!is_app_page(page_uri) || !shell.views.count(view)) return;
  auto messages = parse_page_post(text, shell.token);
  if (messages.empty()) return;
  PostAnswers answers(shell, view);
  for (auto& message : messages) run_page_message(shell, view, label, std::move(message));
}

// Raises `event` on the one web view `view`, for its listeners of that event.
void raise_on_view(ModuleShell& shell, std::uint64_t view, std::string_view event,
                   std::string_view payload_json) {
  for (const auto& [id, listener] : shell.listeners) {
    if (listener.view != view || listener.event != event) continue;
    // The page hands an event to all its listeners of it: one script each view.
    run_in_page(shell, view, event_script_text(event, payload_json), PageScript::other);
    return;
  }
}

void on_moved(void* context, std::uint64_t view, const char*, int x, int y) {
  auto& shell = *static_cast<ModuleShell*>(context);
  raise_on_view(shell, view, "window-moved", json_text(Json{{"x", x}, {"y", y}}));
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

void on_raise(void* context, std::uint64_t view, const char* event, const char* payload_json) {
  auto& shell = *static_cast<ModuleShell*>(context);
  if (event == nullptr || !shell.views.count(view)) return;
  raise_on_view(shell, view, event, payload_json != nullptr ? payload_json : "null");
}

std::shared_ptr<ShellOps> make_ops(ModuleShell& shell) {
  auto ops = std::make_shared<ShellOps>();
  ModuleShell* s = &shell;
  ops->emit_to = [s](const std::string& label, const std::string& event,
                     const Json& payload) -> std::optional<std::string> {
    if (s->on_loop()) {
      deliver_event(*s, label, event, payload);
    } else {
      post(*s, 0, [s, label, event, payload] { deliver_event(*s, label, event, payload); });
    }
    return std::nullopt;
  };
  ops->run_on_loop = [s](std::function<void()> work) { post(*s, 0, std::move(work)); };
  ops->spawn_task = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
  ops->exit = [s](int code) {
    s->loop_ended.store(true);
    s->module->quit(s->handle, code);
  };
  ops->has_window = [s](const std::string& label) {
    return on_loop<bool>(
        *s, [s, label] { return label_exists(*s, label); }, false);
  };
  ops->build_window = [s](const WindowSpec& spec) {
    return on_loop<std::optional<std::string>>(
        *s, [s, spec] { return build_on_loop(*s, spec); }, std::string("the event loop has ended"));
  };
  ops->window_op = [s](const std::string& label, WindowOp op) {
    return on_loop<std::optional<std::string>>(
        *s,
        [s, label, op]() -> std::optional<std::string> {
          auto [ok, text] = window_call(*s, label, op_name(op), Json::object());
          if (!ok) return text;
          return std::nullopt;
        },
        std::string("the event loop has ended"));
  };
  ops->eval = [s](const std::string& label, const std::string& script) {
    return on_loop<std::optional<std::string>>(
        *s,
        [s, label, script]() -> std::optional<std::string> {
          bool any = false;
          for (const auto& [view, name] : s->views) {
            if (name == label) any = run_in_page(*s, view, script, PageScript::other) || any;
          }
          if (!any) return "window not found";
          return std::nullopt;
        },
        std::string("the event loop has ended"));
  };
  return ops;
}

std::vector<std::string> own_command_line() {
  std::string text;
  if (read_file_bytes("/proc/self/cmdline", text)) text.clear();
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

tovri_shell_host module_host(ModuleShell& shell) {
  return tovri_shell_host{&shell,   on_ready,  on_serve, on_message,
                          on_moved, on_closed, on_reply, on_raise};
}

bool post(ModuleShell& shell, unsigned delay_ms, std::function<void()> work) {
  auto* task = new std::function<void()>(std::move(work));
  auto run = [](void* data) {
    auto* fn = static_cast<std::function<void()>*>(data);
    (*fn)();
    delete fn;
  };
  if (shell.module->invoke(shell.handle, delay_ms, run, task) == 0) {
    delete task;
    return false;
  }
  return true;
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

void deliver_event(ModuleShell& shell, const std::string& label, const std::string& event,
                   const Json& payload) {
  std::string script;
  std::set<std::uint64_t> reached;
  for (const auto& [id, listener] : shell.listeners) {
    if (listener.event != event) continue;
    auto view = shell.views.find(listener.view);
    if (view == shell.views.end() || (!label.empty() && view->second != label)) continue;
    // The page hands an event to all its listeners of it: one script each view.
    if (!reached.insert(listener.view).second) continue;
    if (script.empty()) script = event_script(event, payload);
    run_in_page(shell, listener.view, script, PageScript::other);
  }
}

std::pair<bool, std::string> window_call(ModuleShell& shell, const std::string& label,
                                         const std::string& op, const Json& args) {
  char* result = nullptr;
  const std::string text = json_text(args);
  const bool ok = shell.module->window_call(shell.handle, label.c_str(), op.c_str(), text.c_str(),
                                            &result) != 0;
  return {ok, take_text(shell, result)};
}

void schedule_store_save(ModuleShell& shell, std::uint64_t id) {
  auto it = shell.stores.open.find(id);
  if (it == shell.stores.open.end()) return;
  const std::uint64_t changes = it->second.changes;
  post(shell, STORE_SAVE_DELAY_MS, [&shell, id, changes] {
    auto store = shell.stores.open.find(id);
    // A later change has a timer of its own: write once the changes have gone quiet.
    if (store == shell.stores.open.end() || store->second.changes != changes) return;
    // A failed write keeps the store changed: the next change or the exit tries again.
    (void)save_store_if_changed(store->second);
  });
}

ShellRun run_shell(AppSetup setup) {
  const std::string identifier =
      setup.config.identifier.empty() ? BUNDLE_IDENTIFIER : setup.config.identifier;
  const auto data_dir = roaming_data_dir() / identifier;
  // Owner-only before anything goes in it: the hook token, the stores, the web views' data and
  // perhaps the instance socket. Another user's folder would hand them all over, so the pet
  // does not start; a folder that cannot be made only costs what would have been kept in it.
  if (make_private_dir(data_dir) == PrivateDir::other_owner) {
    return failed("데이터 폴더(" + path_to_utf8(data_dir) + ")의 주인이 다른 사용자다");
  }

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
  shell->stores.folder = data_dir;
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
  save_changed_stores(shell->stores);
  release_single_instance(instance);
  return ShellRun{code, std::nullopt};
}

}  // namespace tovri
