/*
 * Answers the pages' host commands: invoke_handler looks the call's name up in a table of lambdas,
 * and each one reads its arguments, calls into the agent, pointer, window or desktop code, then
 * resolves or rejects the call. agent_link and agent_unlink share answer_link for argument checks
 * and the unknown-agent answer. debug_write passes its name through debug_file_name and its data
 * through debug_content, then writes into the folder named by TOVRI_DEBUG_DIR. Commands with no
 * work on this host answer a fixed value.
 */
#include "host/host_commands.hpp"

#include <map>
#include <system_error>

#include "agents/agent_files.hpp"
#include "agents/agents.hpp"
#include "agents/hook_linking.hpp"
#include "host/app_windows.hpp"
#include "host/pointer_feed.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "platform/private_files.hpp"
#include "shell/arg_reader.hpp"
#include "shell/invalid_args.hpp"
#include "text/base64.hpp"

namespace tovri {

namespace {

// Marks debug_write data as a base64 PNG; only this exact, case-sensitive prefix is decoded.
constexpr std::string_view PNG_DATA_URL = "data:image/png;base64,";

// The agent of `agent_link` and `agent_unlink`.
struct AgentArgs {
  std::string id;
  static void read(ArgReader& r, AgentArgs& a) { r.take("id", a.id); }
};

struct DebugWriteArgs {
  std::string name;  // a file in the debug folder
  std::string data;  // its text, or a PNG as a data URL
  static void read(ArgReader& r, DebugWriteArgs& a) { r.take("name", a.name).take("data", a.data); }
};

// A bad argument object is rejected with the reader's error, and an id find_agent does not know
// gets UNKNOWN_AGENT. A failed link or unlink is rejected with its error text; success resolves
// with null.
void answer_link(const CommandCall& call, bool link) {
  auto args = read_command_args<AgentArgs>(call.args(), call.name());
  if (!args) return call.reject(args.error());
  const AgentSpec* agent = find_agent(args->id);
  if (agent == nullptr) {
    call.reject(UNKNOWN_AGENT);
    return;
  }
  auto done = link ? link_agent_hooks(*agent) : unlink_agent_hooks(*agent);
  if (!done) {
    call.reject(done.error());
  } else {
    call.resolve(nullptr);
  }
}

void debug_write(const CommandCall& call) {
  auto args = read_command_args<DebugWriteArgs>(call.args(), call.name());
  if (!args) return call.reject(args.error());
  // The call is answered null before the folder or name is looked at. A missing TOVRI_DEBUG_DIR, a
  // refused name or a failed write therefore all end silently.
  call.resolve(nullptr);  // the answer never depends on the write
  auto folder = env_var("TOVRI_DEBUG_DIR");
  if (!folder) return;
  auto file = debug_file_name(args->name);
  if (!file) return;
  std::error_code ec;
  // The debug folder is the user's; we never create it.
  auto dir = path_from_utf8(*folder);
  // An empty variable is checked as the current directory. Anything that is not an existing
  // directory, or whose check fails, stops the write.
  if (!std::filesystem::is_directory(dir.empty() ? std::filesystem::path(".") : dir, ec)) return;
  // Replaced whole, so a reader never takes a dump that is still being written for the last one.
  write_private_file(dir / path_from_utf8(*file), debug_content(args->data), Durability::cache);
}

}  // namespace

// For example, "data:image/png;base64," followed by text yields base64_decode of that text.
// "hello", or any string shorter than the prefix, comes back unchanged.
std::string debug_content(std::string_view data) {
  if (data.size() < PNG_DATA_URL.size() || data.substr(0, PNG_DATA_URL.size()) != PNG_DATA_URL)
    return std::string(data);
  return base64_decode(data.substr(PNG_DATA_URL.size()));
}

std::optional<std::string> debug_file_name(std::string_view name) {
  std::string cleaned(name);
  // Both separators become underscores first, so "a/b" gives "a_b" and "../x" gives ".._x", a
  // plain name inside the folder.
  for (char& c : cleaned) {
    if (c == '/' || c == '\\') c = '_';
  }
  // Names that would point at the folder itself, its parent, or another drive's folder.
  if (cleaned.empty() || cleaned == "." || cleaned == ".." ||
      cleaned.find('\0') != std::string::npos)
    return std::nullopt;
  // A colon as the second character, as in "C:x", is refused as a drive-relative name.
  if (cleaned.size() >= 2 && cleaned[1] == ':') return std::nullopt;
  return cleaned;
}

nlohmann::ordered_json agents_status() {
  auto rows = nlohmann::ordered_json::array();
  for (const auto& agent : AGENTS) {
    const auto path = agent_config_path(agent.config_path);
    std::error_code ec;
    // Installed means the folder that would hold the agent's configuration exists. A path with no
    // parent, or an existence check that fails (reported through ec), counts as not installed.
    const bool installed =
        path.has_parent_path() && std::filesystem::exists(path.parent_path(), ec);
    // The file column shows the configuration path as text under "~/", not the resolved path.
    rows.push_back({{"id", std::string(agent.id)},
                    {"name", std::string(agent.name)},
                    {"installed", installed},
                    {"linked", agent_is_linked(agent)},
                    {"file", "~/" + std::string(agent.config_path)}});
  }
  return rows;
}

namespace {

using HostCommand = void (*)(const CommandCall& call, const AppHandle& app,
                             const DesktopServices& desktop);

// The host's commands by their exact names.
const std::map<std::string_view, HostCommand> HOST_COMMANDS{
    {"quit",
     [](const CommandCall& call, const AppHandle& app, const DesktopServices&) {
       // Asks the application to exit with code 0 before the call is answered.
       app.ops().exit(0);
       call.resolve(nullptr);
     }},
    {"stop_keys",
     [](const CommandCall& call, const AppHandle&, const DesktopServices& desktop) {
       desktop.stop_keys();
       call.resolve(nullptr);
     }},
    {"start_keys",
     [](const CommandCall& call, const AppHandle& app, const DesktopServices& desktop) {
       desktop.start_keys(app);
       // Answers true whether or not a keyboard thread was started.
       call.resolve(true);
     }},
    {"open_play", [](const CommandCall& call, const AppHandle& app,
                     const DesktopServices&) { open_play(call, app); }},
    {"open_settings", [](const CommandCall& call, const AppHandle& app,
                         const DesktopServices&) { open_settings(call, app); }},
    {"screen_off", [](const CommandCall& call, const AppHandle&,
                      const DesktopServices&) { call.resolve(false); }},
    {"agent_link", [](const CommandCall& call, const AppHandle&,
                      const DesktopServices&) { answer_link(call, true); }},
    {"agent_unlink", [](const CommandCall& call, const AppHandle&,
                        const DesktopServices&) { answer_link(call, false); }},
    {"agents_status", [](const CommandCall& call, const AppHandle&,
                         const DesktopServices&) { call.resolve_ordered(agents_status()); }},
    {"debug_write",
     [](const CommandCall& call, const AppHandle&, const DesktopServices&) { debug_write(call); }},
    {"debug_enabled",
     [](const CommandCall& call, const AppHandle&, const DesktopServices&) {
       call.resolve(env_var("TOVRI_DEBUG_DIR").has_value());
     }},
    {"cursor_quiet",
     [](const CommandCall& call, const AppHandle&, const DesktopServices&) {
       // An empty outer optional means malformed arguments, which are rejected. An empty inner
       // optional (rect null) is passed on and clears the quiet area.
       auto quiet = cursor_quiet_from(call.args());
       if (!quiet) {
         call.reject(invalid_args("rect", "cursor_quiet",
                                  "expected at [x, y] and rect [left, top, right, bottom] as "
                                  "finite numbers, or rect null"));
         return;
       }
       set_cursor_quiet(*quiet);
       call.resolve(nullptr);
     }},
    {"idle_seconds", [](const CommandCall& call, const AppHandle&,
                        const DesktopServices& desktop) { call.resolve(desktop.idle_seconds()); }},
    {"platform_name",
     [](const CommandCall& call, const AppHandle&, const DesktopServices&) {
#ifdef _WIN32
       // Chosen at compile time: every build without _WIN32 reports linux.
       call.resolve("windows");
#else
       call.resolve("linux");
#endif
     }},
    {"front_windows",
     [](const CommandCall& call, const AppHandle&, const DesktopServices& desktop) {
       call.resolve_ordered(desktop.front_windows());
     }},
    {"key_permission",
     [](const CommandCall& call, const AppHandle&, const DesktopServices&) { call.resolve(true); }},
    {"request_key_permission", [](const CommandCall& call, const AppHandle&,
                                  const DesktopServices&) { call.resolve(nullptr); }},
    {"app_replaceable",
     [](const CommandCall& call, const AppHandle&, const DesktopServices& desktop) {
       call.resolve(desktop.app_replaceable());
     }},
    {"fullscreen_active",
     [](const CommandCall& call, const AppHandle&, const DesktopServices& desktop) {
       call.resolve(desktop.fullscreen_active());
     }},
};

}  // namespace

// Looks the name up exactly in the map. An unknown name returns false without touching the call; a
// found handler gets the call to answer, and true is returned.
bool invoke_handler(const CommandCall& call, const AppHandle& app, const DesktopServices& desktop) {
  auto command = HOST_COMMANDS.find(call.name());
  if (command == HOST_COMMANDS.end()) return false;
  command->second(call, app, desktop);
  return true;
}

}  // namespace tovri
