#pragma once
// The host's own commands, the ones the pages call by name (`agents_status`, `quit`…).
#include <optional>
#include <string>
#include <string_view>

#include "host/desktop_services.hpp"
#include "shell/shell.hpp"

namespace tovri {

inline constexpr const char* UNKNOWN_AGENT = "모르는 도구";

// Runs a host command and answers the call; false when the name is none of the 18 (the call is
// then left unanswered for the shell to reject).
bool invoke_handler(const CommandCall& call, const AppHandle& app, const DesktopServices& desktop);

// The `agents_status` rows, claude first, keys in the order id, name, installed, linked, file.
nlohmann::ordered_json agents_status();

// `debug_write`'s content: a PNG data URL is base64-decoded, anything else written as it is.
std::string debug_content(std::string_view data);

// The file name `debug_write` writes, or nothing for a name that could leave the debug folder.
std::optional<std::string> debug_file_name(std::string_view name);

}  // namespace tovri
