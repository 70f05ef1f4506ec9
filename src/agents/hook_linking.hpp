#pragma once
// Adding the pet's hook entries to an agent's configuration file and taking them out again,
// touching nothing else in it.
#include <string>
#include <string_view>

#include "agents/agent_files.hpp"
#include "agents/agents.hpp"
#include "json/json_value.hpp"

namespace tovri {

// The agent's configuration file can be read as text and mentions the pet's hook.
bool agent_is_linked(const AgentSpec& agent);

// Removes the pet's entries for the agent from the document, in place (without copying the parts
// that stay), and a `hooks` object left empty; true when anything was removed.
bool remove_own_hooks(JsonValue& document, std::string_view agent_id);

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
