#pragma once
// The pet's own hook entry in an agent's file: how it is written, and how it is told from the
// user's own entries.
#include <string_view>

#include "agents/agents.hpp"
#include "json/json_value.hpp"

namespace tovri {

// The raw text mentions the pet's hook for the agent: "--tovri-hook <id>", or both
// "\"--tovri-hook\"" and "\"<id>\"".
bool config_mentions_hook(std::string_view text, std::string_view agent_id);

// The entry is the pet's for this agent: its `command` string contains "--tovri-hook <id>", or
// among the strings of its `args` array "--tovri-hook" is directly followed by the id.
bool is_own_hook_entry(const JsonValue& entry, std::string_view agent_id);

// The entry the pet writes for one event: the argument-list form for `claude`, the command-string
// form (the path in double quotes when it holds a space) for every other agent.
JsonValue own_hook_entry(const AgentSpec& agent, std::string_view event_argument,
                         std::string_view exe_text);

}  // namespace tovri
