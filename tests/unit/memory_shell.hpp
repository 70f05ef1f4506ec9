#pragma once
// An in-memory desktop shell: windows are records, events and scripts are kept, tasks wait until
// the test runs them. The host is tested against it as it runs against the real shell.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace tovri::test {

struct MemoryWindow {
  WindowSpec spec;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool focusable = true;
  std::vector<std::string> scripts;
};

struct RaisedEvent {
  std::string label, event;
  Json payload;
};

struct MemoryShell {
  std::mutex mutex;
  std::map<std::string, MemoryWindow> windows;
  std::vector<RaisedEvent> events;
  std::deque<std::function<void()>> tasks;
  std::optional<int> exit_code;
  std::optional<std::string> build_error;  // the next builds fail with this
  std::optional<std::string> focus_error;  // focusing fails with this
  std::shared_ptr<ShellOps> ops = std::make_shared<ShellOps>();

  MemoryShell() {
    ops->emit_to = [this](const std::string& label, const std::string& event, const Json& payload) {
      std::lock_guard lock(mutex);
      events.push_back({label, event, payload});
      return Status();
    };
    ops->run_on_loop = [this](std::function<void()> work) {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(work));
    };
    ops->spawn_task = ops->run_on_loop;
    ops->exit = [this](int code) {
      std::lock_guard lock(mutex);
      exit_code = code;
    };
    ops->has_window = [this](const std::string& label) {
      std::lock_guard lock(mutex);
      return windows.count(label) > 0;
    };
    ops->build_window = [this](const WindowSpec& spec) -> Status {
      std::lock_guard lock(mutex);
      if (build_error) return Error{*build_error};
      if (windows.count(spec.label))
        return Error{"a window labelled `" + spec.label + "` already exists"};
      windows[spec.label] = MemoryWindow{spec, spec.visible, false, false, spec.focusable, {}};
      return {};
    };
    ops->window_op = [this](const std::string& label, WindowOp op) -> Status {
      std::lock_guard lock(mutex);
      auto it = windows.find(label);
      if (it == windows.end()) return Error{"window not found"};
      auto& w = it->second;
      switch (op) {
        case WindowOp::show: w.visible = true; break;
        case WindowOp::hide: w.visible = false; break;
        case WindowOp::unminimize: w.minimized = false; break;
        case WindowOp::focus:
          if (focus_error) return Error{*focus_error};
          for (auto& [_, other] : windows) other.focused = false;
          w.focused = true;
          break;
        case WindowOp::make_unfocusable: w.focusable = false; break;
      }
      return {};
    };
    ops->eval = [this](const std::string& label, const std::string& script) -> Status {
      std::lock_guard lock(mutex);
      auto it = windows.find(label);
      if (it == windows.end()) return Error{"window not found"};
      it->second.scripts.push_back(script);
      return {};
    };
  }

  AppHandle handle() const { return AppHandle(ops); }

  // Runs waiting tasks (and what they queue) until none is left.
  void run_tasks() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (tasks.empty()) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }
};

// A command call whose answer is recorded.
struct RecordedCall {
  struct Answer {
    bool ok = false;
    std::string text;  // the JSON result or the error text
    int count = 0;
  };
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();
  CommandCall call;

  RecordedCall(std::string name, Json args, std::string label = "pet")
      : call(std::move(name), std::move(args), std::move(label),
             [a = answer](bool ok, const std::string& text) {
               a->ok = ok;
               a->text = text;
               ++a->count;
             }) {}

  bool answered() const { return answer->count > 0; }
  bool resolved_with(const std::string& json_text) const {
    return answer->ok && answer->text == json_text;
  }
  bool rejected_with(const std::string& error) const {
    return answered() && !answer->ok && answer->text == error;
  }
};

}  // namespace tovri::test
