#pragma once
// Which pet signal an agent's hook event stands for.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tovri {

struct PetSignal {
  std::string signal;                 // start, done, ask, error, permission, choose, stopped
  std::optional<std::string> detail;  // the failure kind, for `error` only
};

// Nothing when the event sends no message.
std::optional<PetSignal> hook_signal(std::string_view event, const nlohmann::json& payload);

// Whether an assistant's last message ends by asking the user something.
bool ends_with_question(std::string_view message);

// The payload's member when it is a string, else nothing.
const std::string* string_member(const nlohmann::json& payload, const char* key);

}  // namespace tovri
