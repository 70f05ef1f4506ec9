#pragma once
// A key written twice where the agents read their hooks. The agents parse their files with
// JSON.parse, where the last of two equal keys wins; the document model keeps both and finds the
// first. Linking into the first would write hooks the agent never sees.
#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.hpp"

namespace tovri {

// Where the document holds a key twice on the way to the hook entries: "hooks" at the top,
// "hooks.<event>", or "hooks.<event>[<n>].hooks"; nothing when it does not.
std::optional<std::string> duplicate_hooks_key(const JsonValue& document);

// The hooks the agent reads (the last of equal keys at every level) hold an entry of the pet's
// for the agent.
bool agent_reads_own_hook(const JsonValue& document, std::string_view agent_id);

}  // namespace tovri
