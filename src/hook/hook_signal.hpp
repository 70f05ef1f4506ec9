#pragma once
// Which pet signal an agent's hook event stands for.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tovri {

struct PetSignal {
  // start, done, ask, error, permission, choose, stopped; for the pet's hold-back alone,
  // `failed` (a model call that may be retried) and `retry` (it is).
  std::string signal;
  // The failure kind for `error`; the attempt's number for `failed`.
  std::optional<std::string> detail;
};

// Nothing when the event sends no message.
std::optional<PetSignal> hook_signal(std::string_view event, const nlohmann::json& payload);

// Whether an assistant's last message ends by asking the user something.
bool ends_with_question(std::string_view message);

// The payload's `attempt_number` when it is a whole number from 1, else nothing.
std::optional<long long> attempt_number(const nlohmann::json& payload);

// The payload's member when it is a string, else nothing.
const std::string* string_member(const nlohmann::json& payload, const char* key);

}  // namespace tovri
