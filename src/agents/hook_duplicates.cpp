/*
 * Reports duplicate keys on the way to the hook entries and checks whether the entries the agent
 * actually reads hold the pet's own entry. duplicate_hooks_key looks at three levels in order:
 * "hooks" at the top, the event keys inside the last "hooks", then each group's "hooks" key, and
 * returns the first duplicate found. agent_reads_own_hook follows the last of equal keys at each
 * level, the one JSON.parse keeps. Both only read the document.
 */
#include "agents/hook_duplicates.hpp"

#include <set>

#include "agents/own_hook_entry.hpp"

namespace tovri {

namespace {

// The member the agent reads: the last of those with the key.
const JsonValue* last_member(const JsonValue& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const JsonValue* found = nullptr;
  for (const auto& m : object.members) {
    if (m.key == key) found = &m.value;
  }
  return found;
}

std::size_t count_key(const JsonValue& object, std::string_view key) {
  std::size_t n = 0;
  for (const auto& m : object.members) n += m.key == key ? 1 : 0;
  return n;
}

}  // namespace

std::optional<std::string> duplicate_hooks_key(const JsonValue& document) {
  if (!document.is_object()) return std::nullopt;
  if (count_key(document, "hooks") > 1) return std::string("hooks");
  const JsonValue* hooks = last_member(document, "hooks");
  if (hooks == nullptr || !hooks->is_object()) return std::nullopt;
  std::set<std::string_view> events;
  for (const auto& event : hooks->members) {
    if (!events.insert(event.key).second) return "hooks." + event.key;
    if (!event.value.is_array()) continue;
    // g counts every element, non-objects too, so the index is the group's real position: a repeat
    // in the third group gives "hooks.Stop[2].hooks".
    for (std::size_t g = 0; g < event.value.elements.size(); ++g) {
      const JsonValue& group = event.value.elements[g];
      if (group.is_object() && count_key(group, "hooks") > 1)
        return "hooks." + event.key + "[" + std::to_string(g) + "].hooks";
    }
  }
  return std::nullopt;
}

bool agent_reads_own_hook(const JsonValue& document, std::string_view agent_id) {
  const JsonValue* hooks = last_member(document, "hooks");
  if (hooks == nullptr || !hooks->is_object()) return false;
  std::set<std::string_view> seen;
  for (const auto& event : hooks->members) {
    // Each event name is visited once, at its first occurrence, and last_member then takes its
    // last value, which is the one the agent reads.
    if (!seen.insert(event.key).second) continue;
    const JsonValue* groups = last_member(*hooks, event.key);
    if (groups == nullptr || !groups->is_array()) continue;
    for (const auto& group : groups->elements) {
      // last_member gives nullptr for a group that is not an object, so such groups are skipped.
      const JsonValue* entries = last_member(group, "hooks");
      if (entries == nullptr || !entries->is_array()) continue;
      for (const auto& entry : entries->elements) {
        if (is_own_hook_entry(entry, agent_id)) return true;
      }
    }
  }
  return false;
}

}  // namespace tovri
