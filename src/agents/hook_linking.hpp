#pragma once
// Adding the pet's hook entries to an agent's configuration file and taking them out again,
// touching nothing else in it.
#include <string>
#include <string_view>

#include "agents/agent_files.hpp"
#include "agents/agents.hpp"
#include "json/json_value.hpp"

namespace tovri {

// The raw text mentions the pet's hook for the agent: "--tovri-hook <id>", or both
// "\"--tovri-hook\"" and "\"<id>\"".
bool config_mentions_hook(std::string_view text, std::string_view agent_id);

// The agent's configuration file can be read as text and mentions the pet's hook.
bool agent_is_linked(const AgentSpec& agent);

// The entry is the pet's for this agent: its `command` string contains "--tovri-hook <id>", or
// among the strings of its `args` array "--tovri-hook" is directly followed by the id.
bool is_own_hook_entry(const JsonValue& entry, std::string_view agent_id);

// The entry the pet writes for one event: the argument-list form for `claude`, the command-string
// form (the path in double quotes when it holds a space) for every other agent.
JsonValue own_hook_entry(const AgentSpec& agent, std::string_view event_argument,
                         std::string_view exe_text);

// The document without the pet's entries for the agent.
JsonValue remove_own_hooks(const JsonValue& document, const AgentSpec& agent);

// The pet's entries for the agent brought up to the table in the document, in place: an own
// entry under a linked event is replaced where it stands, a missing one appended in a new group
// at the end of its event; the error text of link when the document cannot hold them.
Status link_document(JsonValue& document, const AgentSpec& agent, std::string_view exe_text);

// The text mentions the pet's hook for the agent but linking it again with this executable would
// change it: the executable moved, or the file was linked with an older table.
bool link_outdated(std::string_view text, const AgentSpec& agent, std::string_view exe_text);

// Links with the running executable (current_exe_text) or with the given path.
Status link_agent_hooks(const AgentSpec& agent);
Status link_agent_hooks(const AgentSpec& agent, std::string_view exe_text);

Status unlink_agent_hooks(const AgentSpec& agent);

}  // namespace tovri
