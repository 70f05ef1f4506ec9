#pragma once
// The hook message: what the relay tells the running pet about one hook event.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "hook/hook_signal.hpp"

namespace tovri {

// The last component of a working folder by the Windows file-name rule (both separators,
// drive and share prefixes, `.` skipped); nothing for a root, a prefix or a trailing `..`.
std::optional<std::string> project_name(std::string_view cwd);

// The session id, else the working folder (even an empty one), else the empty text.
std::string session_of(const nlohmann::json& payload);

// The message without its token; `title` is the conversation title when known.
nlohmann::json build_hook_message(std::string_view agent, const PetSignal& signal,
                                  const nlohmann::json& payload,
                                  const std::optional<std::string>& title);

// The wire form: compact JSON, keys in byte order, plain UTF-8, one line feed.
// Nothing when a text in it is not UTF-8.
std::optional<std::string> hook_message_line(const nlohmann::json& message);

}  // namespace tovri
