#include "host/pet_setup.hpp"

#include <thread>

#include "agents/agent_files.hpp"
#include "agents/agents.hpp"
#include "agents/hook_linking.hpp"
#include "host/hook_listener.hpp"
#include "host/pet_events.hpp"

namespace tovri {

Status emit_to_pet(const AppHandle& app, const std::string& event) {
  return app.emit_to(PET_WINDOW, event, nullptr);
}

void attach_hidden_owner(const AppHandle& app) {
  if (!app.ops().has_window(PET_WINDOW)) return;
  // An owner window only exists on Windows; elsewhere the shell keeps the pet window out of
  // the taskbar itself, and all that is left is the focus.
  (void)app.ops().window_op(PET_WINDOW, WindowOp::make_unfocusable);
}

void relink_moved_hooks() {
  const std::string exe = current_exe_text();
  for (const auto& agent : AGENTS) {
    auto text = read_text_file(agent_config_path(agent.config_path));
    if (!text) continue;
    // A hook left pointing at the old place shows as unlinked on the settings page, and one
    // linked with an older table misses the events the agents send today.
    if (link_outdated(*text, agent, exe)) (void)link_agent_hooks(agent);
  }
}

void setup_app(const AppHandle& app, const DesktopServices& desktop) {
  attach_hidden_owner(app);
  EventSink sink = [app](const std::string& label, const std::string& event, const Json& payload) {
    return app.emit_to(label, event, payload);
  };
  start_hook_listener(sink);
  relink_moved_hooks();
  // Lives as long as the process, like the hook server.
  if (desktop.follow_cursor) std::thread(desktop.follow_cursor, app).detach();
}

void on_second_instance(const AppHandle& app, const std::vector<std::string>&, const std::string&) {
  (void)emit_to_pet(app, "reopen");
}

}  // namespace tovri
