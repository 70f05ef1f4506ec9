#pragma once
// The desktop shell as the host sees it: an event loop with web-view windows by label, commands
// from the pages, events to the pages and the facilities the pages call directly.
//
// Backends fill in `ShellOps`: the GTK/WebKitGTK module on Linux, an in-memory shell in tests.
// Nothing here names GTK or X11, so the host stays free of them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.hpp"

namespace tovri {

using Json = nlohmann::json;

// A window the shell makes: the pet window from the configuration, the settings and play windows
// at run time. Sizes and positions are logical pixels.
struct WindowSpec {
  std::string label;
  std::string url;  // an application page, such as "index.html" or "play.html?tab=dice"
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> x, y;
  bool center = false;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focusable = true;
  bool visible = true;
  bool transparent = false;  // without a compositor, only what the page sets with set_shape shows
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focus = true;
  bool shadow = true;
  bool visible_on_all_workspaces = false;
  bool accept_first_mouse = false;
  bool drag_drop_enabled = true;
};

// One grant of a facility command: the window labels it names; local pages only.
struct PermissionGrant {
  std::vector<std::string> windows;
};

// "plugin:<facility>|<command>" to its grants.
using PermissionTable = std::map<std::string, std::vector<PermissionGrant>>;

// A file of the embedded front end, decompressed.
struct Asset {
  std::string bytes;
  std::string content_type;
};

// What the shell needs of the application context.
struct ShellConfig {
  std::string product_name;  // also the pet window's title
  std::string version;
  std::string identifier;           // names the data folder and the single-instance socket
  std::vector<WindowSpec> windows;  // made when the loop is ready, before the setup step
  std::string content_security_policy;
  PermissionTable permissions;
  Json plugins;  // facility settings (the updater's endpoint, key and install mode)
  std::function<std::optional<Asset>(std::string_view path)> asset;  // path starts with "/"
  std::string default_window_icon_rgba;                              // 32 x 32, 8-bit RGBA
};

// True when the facility command may be called by the window `label` of an application page.
bool facility_allowed(const PermissionTable& table, std::string_view key, std::string_view label,
                      bool app_origin);

// One command call of a page, answered exactly once: later answers are ignored. Copies share
// the one answer.
class CommandCall {
 public:
  // ok: `text` is the JSON result; not ok: `text` is the error text.
  using Answer = std::function<void(bool ok, const std::string& text)>;

  CommandCall(std::string name, Json args, std::string label, Answer answer);

  const std::string& name() const { return name_; }
  const Json& args() const { return args_; }
  const std::string& label() const { return label_; }  // the calling window

  void resolve(const Json& value) const;
  // `json` is JSON text already (a module's answer): it goes to the page as it is.
  void resolve_json_text(const std::string& json) const;
  // For results whose keys must keep the order they were written in.
  void resolve_ordered(const nlohmann::ordered_json& value) const;
  void reject(const std::string& error) const;
  bool answered() const;

 private:
  struct State;
  std::string name_;
  Json args_;
  std::string label_;
  std::shared_ptr<State> state_;
};

// Window operations the host asks for.
enum class WindowOp { show, hide, unminimize, focus, make_unfocusable };

// What a backend provides. Every member may be called from any thread; the backend carries
// window work out on its event-loop thread (and runs it at once when already there).
struct ShellOps {
  // Raises `event` with `payload` on every web view of the window `label`.
  std::function<Status(const std::string& label, const std::string& event, const Json& payload)>
      emit_to;
  // Runs `work` on the event-loop thread, later.
  std::function<void(std::function<void()> work)> run_on_loop;
  // Runs `work` as a task of the asynchronous runtime (another thread).
  std::function<void(std::function<void()> work)> spawn_task;
  // Ends the event loop; the process exits with `code`.
  std::function<void(int code)> exit;

  std::function<bool(const std::string& label)> has_window;
  // Builds a window; the error text when it cannot (a label that exists already, say).
  std::function<Status(const WindowSpec& spec)> build_window;
  std::function<Status(const std::string& label, WindowOp op)> window_op;
  std::function<Status(const std::string& label, const std::string& script)> eval;
};

// A copyable, thread-safe handle of the running application.
class AppHandle {
 public:
  AppHandle() = default;
  explicit AppHandle(std::shared_ptr<const ShellOps> ops) : ops_(std::move(ops)) {}

  const ShellOps& ops() const { return *ops_; }
  bool valid() const { return ops_ != nullptr; }

  Status emit_to(const std::string& label, const std::string& event, const Json& payload) const {
    return ops_->emit_to(label, event, payload);
  }

 private:
  std::shared_ptr<const ShellOps> ops_;
};

// Names in `AppSetup::facilities` of the facilities this shell provides. The app, event and
// window commands are always there.
inline constexpr const char* FACILITY_SINGLE_INSTANCE = "single-instance";
inline constexpr const char* FACILITY_STORE = "store";
inline constexpr const char* FACILITY_PROCESS = "process";

// What the host hands to the shell to build and run the application.
struct AppSetup {
  ShellConfig config;
  // The facilities, in the order they are registered.
  std::vector<std::string> facilities;
  // The host's own commands; false when the name is not one of them (the shell then rejects
  // the call as not found).
  std::function<bool(const CommandCall& call, const AppHandle& app)> invoke_handler;
  // Runs once on the event-loop thread when the loop is ready and the configured windows exist.
  std::function<void(const AppHandle& app)> setup;
  // A second start of the program handed over its arguments and working folder.
  std::function<void(const AppHandle& app, const std::vector<std::string>& args,
                     const std::string& cwd)>
      on_second_instance;
};

// Builds the application and runs its event loop. Gives the loop's exit code, or the shell's
// description of why the application could not be built. A second start of a running program
// hands over to it and gives exit code 0.
struct ShellRun {
  int exit_code = 0;
  std::optional<std::string> build_error;
};
ShellRun run_shell(AppSetup setup);

}  // namespace tovri
