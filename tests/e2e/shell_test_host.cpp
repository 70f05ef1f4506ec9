// A small host for the shell's end-to-end tests: the pet window of the real configuration showing
// test pages from a folder, and a few commands through which the pages report to the test.
//
//   tovri-shell-test-host <pages folder> <pet page>
//
// Every line on standard output is one JSON record for the test to read.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "host/embedded_assets.hpp"
#include "shell/page_bridge.hpp"
#include "shell/shell.hpp"

namespace {

using tovri::Json;

// Guards standard output, so records from the stdin thread and from the shell's callbacks never
// mix within a line.
std::mutex out_mutex;

void say(const Json& record) {
  std::lock_guard lock(out_mutex);
  // dump(-1) writes the record on one line. The replace handler turns invalid UTF-8 into U+FFFD
  // instead of throwing. The flush lets the test read each record as soon as it is said.
  std::fputs((record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Covers only the types the test pages need; every other suffix is served as
// application/octet-stream.
std::string content_type(const std::string& path) {
  auto ends = [&](const char* suffix) {
    std::string s(suffix);
    return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  return "application/octet-stream";
}

tovri::PermissionTable permissions() {
  // The shell commands the test pages are permitted to call.
  const char* keys[] = {"plugin:app|version",
                        "plugin:app|name",
                        "plugin:app|identifier",
                        "plugin:event|listen",
                        "plugin:event|unlisten",
                        "plugin:event|emit",
                        "plugin:event|emit_to",
                        "plugin:window|scale_factor",
                        "plugin:window|inner_position",
                        "plugin:window|outer_position",
                        "plugin:window|inner_size",
                        "plugin:window|outer_size",
                        "plugin:window|current_monitor",
                        "plugin:window|primary_monitor",
                        "plugin:window|available_monitors",
                        "plugin:window|cursor_position",
                        "plugin:window|show",
                        "plugin:window|hide",
                        "plugin:window|set_position",
                        "plugin:window|set_size",
                        "plugin:window|set_title",
                        "plugin:window|set_ignore_cursor_events",
                        "plugin:window|set_shape",
                        "plugin:store|load",
                        "plugin:store|get",
                        "plugin:store|set",
                        "plugin:store|has",
                        "plugin:store|delete",
                        "plugin:store|keys",
                        "plugin:store|save",
                        "plugin:process|exit",
                        "plugin:image|new",
                        "plugin:menu|new",
                        "plugin:menu|popup",
                        "plugin:resources|close",
                        "plugin:tray|new",
                        "plugin:tray|set_menu",
                        "plugin:global-shortcut|register",
                        "plugin:opener|open_url"};
  tovri::PermissionTable table;
  // Each command gets one entry with the labels "pet", "settings" and "play".
  for (const char* key : keys) table[key].push_back({{"pet", "settings", "play"}});
  return table;
}

// Builds a window from a page's build_window arguments. A missing label, url or title becomes
// empty, a missing size becomes 800 by 600, and the window is always centred.
tovri::WindowSpec spec_from(const Json& args) {
  tovri::WindowSpec spec;
  spec.label = args.value("label", "");
  spec.url = args.value("url", "");
  spec.title = args.value("title", "");
  spec.width = args.value("width", 800.0);
  spec.height = args.value("height", 600.0);
  spec.center = true;
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 for wrong usage; 101 is kept for a shell that cannot start.
  if (argc < 3) {
    std::fputs("usage: tovri-shell-test-host <pages folder> <pet page>\n", stderr);
    return 2;
  }
  const std::string pages = argv[1];
  const std::string pet_page = argv[2];

  tovri::AppSetup setup;
  setup.config.product_name = "토브리";
  setup.config.version = "0.8.0";
  setup.config.identifier = "com.vandelcraftery.tovri";
  setup.config.content_security_policy =
      "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
      "font-src 'self'; media-src 'self'; connect-src 'self' ipc: http://ipc.localhost "
      "https://api.open-meteo.com https://air-quality-api.open-meteo.com "
      "https://vandelcraftery.com";
  setup.config.permissions = permissions();
  setup.config.asset = [pages](std::string_view path) -> std::optional<tovri::Asset> {
    // The page bridge as the pet has it, from the page build.
    if (path == tovri::PAGE_BRIDGE_ASSET) {
      return tovri::find_asset(tovri::embedded_front_end(), path);
    }
    // Any path containing ".." is answered as not found.
    if (path.find("..") != std::string_view::npos) return std::nullopt;
    // The requested path is appended to the folder as it is. A missing or unreadable file is
    // answered as not found.
    std::ifstream in(pages + std::string(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reads the whole file into memory and types it by its suffix.
    return tovri::Asset{bytes, content_type(std::string(path))};
  };

  tovri::WindowSpec pet;
  pet.label = "pet";
  pet.url = pet_page;
  pet.title = setup.config.product_name;
  pet.width = 300;
  pet.height = 160;
  // The pet window starts hidden. Pages may show it through plugin:window|show, which is in the
  // permissions.
  pet.visible = false;
  pet.transparent = true;
  pet.decorations = false;
  pet.always_on_top = true;
  pet.skip_taskbar = true;
  pet.resizable = false;
  pet.focus = false;
  pet.shadow = false;
  pet.visible_on_all_workspaces = true;
  setup.config.windows.push_back(pet);

  // FACILITY_SINGLE_INSTANCE goes with the on_second_instance callback set below.
  setup.facilities = {tovri::FACILITY_SINGLE_INSTANCE, tovri::FACILITY_STORE,
                      tovri::FACILITY_PROCESS, "opener", "global-shortcut"};

  // Shared so that every copy of the handler appends to one list. Each call name is recorded
  // before dispatch, unknown ones included, and "calls" answers the list so far.
  auto calls = std::make_shared<std::vector<std::string>>();
  setup.invoke_handler = [calls](const tovri::CommandCall& call, const tovri::AppHandle& app) {
    calls->push_back(call.name());
    const Json& args = call.args();
    // echo answers with its arguments unchanged.
    if (call.name() == "echo") {
      call.resolve(args);
    } else if (call.name() == "report") {
      // Prints the page's arguments together with the label of the window that sent them.
      say(Json{{"report", args}, {"label", call.label()}});
      call.resolve(nullptr);
    } else if (call.name() == "calls") {
      call.resolve(*calls);
    } else if (call.name() == "emit_to") {
      auto sent = app.emit_to(args.value("label", ""), args.value("event", ""),
                              args.contains("payload") ? args["payload"] : Json());
      // A failed emit rejects the call with the emit's failure text.
      sent ? call.resolve(nullptr) : call.reject(sent.error());
    } else if (call.name() == "build_window") {
      // As a task, the way the host opens its windows: the answer comes from another thread.
      app.ops().spawn_task([call, app, spec = spec_from(args)] {
        auto built = app.ops().build_window(spec);
        if (!built) return call.reject(built.error());
        call.resolve(nullptr);
      });
    } else {
      // Unknown names return false and handled ones true, for the shell to act on.
      return false;
    }
    return true;
  };
  setup.setup = [](const tovri::AppHandle& app) {
    (void)app.ops().window_op("pet", tovri::WindowOp::make_unfocusable);
    // The first record of a run: whether the pet window exists once setup starts.
    say(Json{{"setup", true}, {"pet", app.ops().has_window("pet")}});
    // Each line on standard input is a script for the pet page, evaluated from another thread.
    std::thread([app] {
      // fgets keeps the line feed and reads at most 4095 bytes, so a longer line reaches the page
      // as several scripts.
      char line[4096];
      while (std::fgets(line, sizeof line, stdin) != nullptr) {
        // Only failures are reported; a script's own result is not printed.
        auto run = app.ops().eval("pet", line);
        if (!run) say(Json{{"eval_error", run.error()}});
      }
    }).detach();
  };
  setup.on_second_instance = [](const tovri::AppHandle& app, const std::vector<std::string>& args,
                                const std::string& cwd) {
    // Reports the second launch's arguments and working directory, then sends the pet page a
    // reopen event.
    say(Json{{"second_instance", {{"args", args}, {"cwd", cwd}}}});
    (void)app.emit_to("pet", "reopen", nullptr);
  };

  tovri::ShellRun run = tovri::run_shell(std::move(setup));
  // A start failure prints its reason to standard error and exits with 101.
  if (run.build_error) {
    std::fprintf(stderr, "토브리를 시작하지 못했다: %s\n", run.build_error->c_str());
    return 101;
  }
  // Otherwise the host exits with the shell's own exit code.
  return run.exit_code;
}
