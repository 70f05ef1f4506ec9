/*
 * Opens the settings and play windows, or brings them to the front when the pages ask. Each
 * command answers from a task on the shell's runtime: if a window with that label exists, it is
 * shown, unminimized and focused; otherwise it is built from its spec and focused. The play tab is
 * cut down to ASCII letters and digits before it enters a URL or a script.
 */
#include "host/app_windows.hpp"

#include "shell/arg_reader.hpp"

namespace tovri {

namespace {

// The tab `open_play` shows.
struct PlayArgs {
  std::string tab;
  static void read(ArgReader& r, PlayArgs& a) { r.take("tab", a.tab); }
};

// The settings and play windows share these choices: resizable with a minimum size, centred, and
// without minimize or maximize.
WindowSpec app_window(std::string label, std::string url, std::string title, double width,
                      double height, double min_width, double min_height) {
  WindowSpec spec;
  spec.label = std::move(label);
  spec.url = std::move(url);
  spec.title = std::move(title);
  spec.width = width;
  spec.height = height;
  spec.min_width = min_width;
  spec.min_height = min_height;
  spec.resizable = true;
  spec.minimizable = false;
  spec.maximizable = false;
  spec.center = true;
  return spec;
}

// Brings an open window to the front: only the focus decides the answer.
Status bring_to_front(const ShellOps& ops, const std::string& label) {
  (void)ops.window_op(label, WindowOp::show);
  (void)ops.window_op(label, WindowOp::unminimize);
  return ops.window_op(label, WindowOp::focus);
}

Status build_and_focus(const ShellOps& ops, const WindowSpec& spec) {
  // A failed build is answered as that failure, and no focus is attempted.
  if (auto built = ops.build_window(spec); !built) return built;
  return ops.window_op(spec.label, WindowOp::focus);
}

// Rejects with the status's error, or resolves with null on success.
void answer(const CommandCall& call, const Status& done) {
  if (!done) {
    call.reject(done.error());
  } else {
    call.resolve(nullptr);
  }
}

}  // namespace

// The tab is placed inside a quoted script string and a URL query, so only letters and digits
// pass. For example, "chat-2!" becomes "chat2".
std::string keep_ascii_alnum(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
  }
  return out;
}

std::string tab_switch_script(std::string_view tab) {
  // The optional call does nothing if the page has not defined window.tovriTab.
  return "window.tovriTab?.('" + std::string(tab) + "')";
}

WindowSpec settings_window_spec() {
  return app_window("settings", "settings.html", "토브리 설정", 660, 540, 560, 440);
}

WindowSpec play_window_spec(std::string_view cleaned_tab) {
  // A new window reads its first tab from the query string.
  return app_window("play", "play.html?tab=" + std::string(cleaned_tab), "토브리 놀이", 560, 800,
                    480, 520);
}

void open_settings(const CommandCall& call, const AppHandle& app) {
  // call and app are copied into the task, so the answer can come after this function returns.
  app.ops().spawn_task([call, app] {
    const ShellOps& ops = app.ops();
    const WindowSpec spec = settings_window_spec();
    answer(call, ops.has_window(spec.label) ? bring_to_front(ops, spec.label)
                                            : build_and_focus(ops, spec));
  });
}

void open_play(const CommandCall& call, const AppHandle& app) {
  auto args = read_command_args<PlayArgs>(call.args(), call.name());
  // Malformed arguments are rejected at once, before any task is spawned.
  if (!args) return call.reject(args.error());
  app.ops().spawn_task([call, app, tab = keep_ascii_alnum(args->tab)] {
    const ShellOps& ops = app.ops();
    // This must equal the label that play_window_spec sets, or an open window would never be
    // found.
    const std::string label = "play";
    if (ops.has_window(label)) {
      (void)ops.eval(label, tab_switch_script(tab));  // the window answers, not its tab
      answer(call, bring_to_front(ops, label));
    } else {
      answer(call, build_and_focus(ops, play_window_spec(tab)));
    }
  });
}

}  // namespace tovri
