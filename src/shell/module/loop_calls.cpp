// Work handed to the loop thread, and the window operations of the host through the module.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "shell/module/module_shell.hpp"
#include "shell/module/module_windows.hpp"

namespace tovri {

namespace {

// Runs `work` on the loop thread and gives its result: at once there, else by waiting for the
// loop; `ended` when the loop is gone.
template <typename R>
R on_loop(ModuleShell& shell, std::function<R()> work, R ended) {
  // On the loop thread the work runs at once. Posting it and then waiting would block the very
  // loop that has to run it.
  if (shell.on_loop()) return work();
  struct Wait {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<R> result;
  };
  // The state is shared because the posted task can outlive this function when it gives up and
  // returns `ended`.
  auto wait = std::make_shared<Wait>();
  const bool posted = post(shell, 0, [wait, work = std::move(work)] {
    R result = work();
    std::lock_guard lock(wait->mutex);
    wait->result = std::move(result);
    wait->done.notify_all();
  });
  if (!posted) return ended;
  std::unique_lock lock(wait->mutex);
  // The wait wakes every 100 ms. Work still queued when the loop ends never runs, so without the
  // `loop_ended` check this could wait forever.
  while (!wait->result) {
    if (!wait->done.wait_for(lock, std::chrono::milliseconds(100),
                             [&] { return wait->result.has_value(); }) &&
        shell.loop_ended.load()) {
      return ended;
    }
  }
  return std::move(*wait->result);
}

const char* op_name(WindowOp op) {
  switch (op) {
    case WindowOp::show: return "show";
    case WindowOp::hide: return "hide";
    case WindowOp::unminimize: return "unminimize";
    case WindowOp::focus: return "focus";
    case WindowOp::make_unfocusable: return "make_unfocusable";
  }
  // Any value not listed in the switch gives an empty name.
  return "";
}

}  // namespace

std::shared_ptr<ShellOps> make_ops(ModuleShell& shell) {
  auto ops = std::make_shared<ShellOps>();
  ModuleShell* s = &shell;
  ops->emit_to = [s](const std::string& label, const std::string& event,
                     const Json& payload) -> Status {
    // Off the loop, the label, event and payload are copied into the posted task. Success is
    // returned even if the post fails.
    if (s->on_loop()) {
      deliver_event(*s, label, event, payload);
    } else {
      post(*s, 0, [s, label, event, payload] { deliver_event(*s, label, event, payload); });
    }
    return {};
  };
  ops->run_on_loop = [s](std::function<void()> work) { post(*s, 0, std::move(work)); };
  // The thread is detached and never joined.
  ops->spawn_task = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
  ops->exit = [s](int code) {
    // `loop_ended` is set before quitting so that callers waiting in `on_loop` give up instead of
    // waiting for work that will not run.
    s->loop_ended.store(true);
    s->module->quit(s->handle, code);
  };
  ops->has_window = [s](const std::string& label) {
    return on_loop<bool>(
        *s, [s, label] { return label_exists(*s, label); }, false);
  };
  ops->build_window = [s](const WindowSpec& spec) {
    return on_loop<Status>(
        *s,
        [s, spec]() -> Status {
          auto built = build_on_loop(*s, spec);
          if (!built) return Error{built.error()};
          return {};
        },
        Error{"the event loop has ended"});
  };
  ops->window_op = [s](const std::string& label, WindowOp op) {
    return on_loop<Status>(
        *s,
        [s, label, op]() -> Status {
          auto done = window_call(*s, label, op_name(op), Json::object());
          if (!done) return Error{done.error()};
          return {};
        },
        Error{"the event loop has ended"});
  };
  ops->eval = [s](const std::string& label, const std::string& script) {
    return on_loop<Status>(
        *s,
        [s, label, script]() -> Status {
          bool any = false;
          for (const auto& [view, name] : s->views) {
            // The script runs in every view carrying the label. `run_in_page` is written first so
            // that `|| any` cannot skip it. An error is given only when no view ran the script.
            if (name == label) any = run_in_page(*s, view, script, PageScript::other) || any;
          }
          if (!any) return Error{"window not found"};
          return {};
        },
        Error{"the event loop has ended"});
  };
  return ops;
}

bool post(ModuleShell& shell, unsigned delay_ms, std::function<void()> work) {
  // The heap copy is freed by `run` after the work has run. When `invoke` returns 0, the loop has
  // ended and the work never runs, so the copy is freed here instead.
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

Result<std::string> window_call(ModuleShell& shell, const std::string& label, const std::string& op,
                                const Json& args) {
  char* result = nullptr;
  const std::string text = json_text(args);
  const bool ok = shell.module->window_call(shell.handle, label.c_str(), op.c_str(), text.c_str(),
                                            &result) != 0;
  // The module's text is freed on both paths. On failure that text is the error message.
  std::string answer = take_text(shell, result);
  if (!ok) return Error{std::move(answer)};
  return answer;
}

}  // namespace tovri
