#pragma once
// The windows the host asks for, built through the module on the loop thread.
#include <optional>
#include <string>

#include "shell/module/module_shell.hpp"
#include "text/result.hpp"

namespace tovri {

// Loop thread: true when a window of `label` is open.
bool label_exists(const ModuleShell& shell, const std::string& label);

// Loop thread: builds the window of `spec` with the page bridge in it; the error text otherwise.
Status build_on_loop(ModuleShell& shell, const WindowSpec& spec);

// The module's text, freed after it is copied (empty for none).
std::string take_text(ModuleShell& shell, char* text);

}  // namespace tovri
