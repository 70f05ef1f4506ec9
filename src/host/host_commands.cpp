#include "host/host_commands.hpp"

#include <fstream>
#include <system_error>

#include "agents/agent_files.hpp"
#include "agents/agents.hpp"
#include "agents/hook_linking.hpp"
#include "host/app_windows.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "text/base64.hpp"

namespace tovri {

namespace {

constexpr std::string_view PNG_DATA_URL = "data:image/png;base64,";

void answer_link(const CommandCall& call, bool link) {
  auto id = call.string_arg("id");
  if (!id) return;
  const AgentSpec* agent = find_agent(*id);
  if (agent == nullptr) {
    call.reject(UNKNOWN_AGENT);
    return;
  }
  auto error = link ? link_agent_hooks(*agent) : unlink_agent_hooks(*agent);
  if (error) {
    call.reject(*error);
  } else {
    call.resolve(nullptr);
  }
}

void debug_write(const CommandCall& call) {
  auto name = call.string_arg("name");
  if (!name) return;
  auto data = call.string_arg("data");
  if (!data) return;
  call.resolve(nullptr);  // the answer never depends on the write
  auto folder = env_var("TOVRI_DEBUG_DIR");
  if (!folder) return;
  auto file = debug_file_name(*name);
  if (!file) return;
  std::error_code ec;
  // The debug folder is the user's; we never create it.
  auto dir = path_from_utf8(*folder);
  if (!std::filesystem::is_directory(dir.empty() ? std::filesystem::path(".") : dir, ec)) return;
  std::ofstream out(dir / path_from_utf8(*file), std::ios::binary | std::ios::trunc);
  const std::string content = debug_content(*data);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace

std::string debug_content(std::string_view data) {
  if (data.size() < PNG_DATA_URL.size() || data.substr(0, PNG_DATA_URL.size()) != PNG_DATA_URL)
    return std::string(data);
  return base64_decode(data.substr(PNG_DATA_URL.size()));
}

std::optional<std::string> debug_file_name(std::string_view name) {
  std::string cleaned(name);
  for (char& c : cleaned) {
    if (c == '/' || c == '\\') c = '_';
  }
  // Names that would point at the folder itself, its parent, or another drive's folder.
  if (cleaned.empty() || cleaned == "." || cleaned == ".." || cleaned.find('\0') != std::string::npos)
    return std::nullopt;
  if (cleaned.size() >= 2 && cleaned[1] == ':') return std::nullopt;
  return cleaned;
}

nlohmann::ordered_json agents_status() {
  auto rows = nlohmann::ordered_json::array();
  for (const auto& agent : AGENTS) {
    const auto path = agent_config_path(agent.config_path);
    std::error_code ec;
    const bool installed = path.has_parent_path() && std::filesystem::exists(path.parent_path(), ec);
    rows.push_back({{"id", std::string(agent.id)},
                    {"name", std::string(agent.name)},
                    {"installed", installed},
                    {"linked", agent_is_linked(agent)},
                    {"file", "~/" + std::string(agent.config_path)}});
  }
  return rows;
}

bool invoke_handler(const CommandCall& call, const AppHandle& app, const DesktopServices& desktop) {
  const std::string& name = call.name();
  if (name == "quit") {
    app.ops().exit(0);
    call.resolve(nullptr);
  } else if (name == "stop_keys") {
    desktop.stop_keys();
    call.resolve(nullptr);
  } else if (name == "start_keys") {
    desktop.start_keys(app);
    call.resolve(true);
  } else if (name == "open_play") {
    open_play(call, app);
  } else if (name == "open_settings") {
    open_settings(call, app);
  } else if (name == "screen_off") {
    call.resolve(false);
  } else if (name == "agent_link") {
    answer_link(call, true);
  } else if (name == "agent_unlink") {
    answer_link(call, false);
  } else if (name == "agents_status") {
    call.resolve_ordered(agents_status());
  } else if (name == "debug_write") {
    debug_write(call);
  } else if (name == "debug_enabled") {
    call.resolve(env_var("TOVRI_DEBUG_DIR").has_value());
  } else if (name == "idle_seconds") {
    call.resolve(desktop.idle_seconds());
  } else if (name == "platform_name") {
#ifdef _WIN32
    call.resolve("windows");
#else
    call.resolve("linux");
#endif
  } else if (name == "front_windows") {
    call.resolve_ordered(desktop.front_windows());
  } else if (name == "key_permission") {
    call.resolve(true);
  } else if (name == "request_key_permission") {
    call.resolve(nullptr);
  } else if (name == "app_replaceable") {
    call.resolve(desktop.app_replaceable());
  } else if (name == "fullscreen_active") {
    call.resolve(desktop.fullscreen_active());
  } else {
    return false;
  }
  return true;
}

}  // namespace tovri
