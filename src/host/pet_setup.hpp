#pragma once
// What the pet does once its event loop is ready, and on a second start of the program.
#include <string>
#include <vector>

#include "host/desktop_services.hpp"
#include "shell/shell.hpp"

namespace tovri {

// Raises `event` with a null payload on the pet window.
Status emit_to_pet(const AppHandle& app, const std::string& event);

// Keeps the pet window from taking the keyboard focus.
void attach_hidden_owner(const AppHandle& app);

// Links again every agent whose configuration mentions our hook with another executable's path.
void relink_moved_hooks();

// The setup step: pet window, hook listener, re-linking, pointer thread.
void setup_app(const AppHandle& app, const DesktopServices& desktop);

void on_second_instance(const AppHandle& app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace tovri
