#include "agents/hook_linking.hpp"

#include <functional>
#include <vector>

#include "agents/hook_duplicates.hpp"
#include "agents/own_hook_entry.hpp"
#include "platform/file_ops.hpp"
#include "text/white_space.hpp"

namespace tovri {

namespace {

JsonValue* member(JsonValue& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  for (auto& m : object.members) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// The table's event argument for a hook event, or nothing when the agent does not link it.
const AgentEvent* table_event(const AgentSpec& agent, std::string_view hook_event) {
  for (const auto& e : agent.events) {
    if (e.hook_event == hook_event) return &e;
  }
  return nullptr;
}

// Goes through the agent's own entries in place, in the file's order: `keep` may rewrite an entry
// and says whether it stays. A group that dropping empties goes, and so does an event left without
// groups. True when any entry was dropped.
bool rewrite_own_entries(
    JsonValue& document, std::string_view agent_id,
    const std::function<bool(std::string_view event, JsonValue& entry)>& keep) {
  JsonValue* hooks = member(document, "hooks");
  if (hooks == nullptr || !hooks->is_object()) return false;
  bool dropped_any = false;
  auto& events = hooks->members;
  for (std::size_t e = 0; e < events.size();) {
    JsonValue& groups = events[e].value;
    if (!groups.is_array()) {
      ++e;
      continue;
    }
    const bool had_groups = !groups.elements.empty();
    for (std::size_t g = 0; g < groups.elements.size();) {
      JsonValue* entries = member(groups.elements[g], "hooks");
      if (entries == nullptr || !entries->is_array()) {
        ++g;
        continue;
      }
      auto& list = entries->elements;
      bool dropped = false;
      for (std::size_t i = 0; i < list.size();) {
        if (!is_own_hook_entry(list[i], agent_id) || keep(events[e].key, list[i])) {
          ++i;
        } else {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          dropped = true;
        }
      }
      dropped_any = dropped_any || dropped;
      if (dropped && list.empty()) {
        groups.elements.erase(groups.elements.begin() + static_cast<std::ptrdiff_t>(g));
      } else {
        ++g;
      }
    }
    if (had_groups && groups.elements.empty()) {
      events.erase(events.begin() + static_cast<std::ptrdiff_t>(e));
    } else {
      ++e;
    }
  }
  return dropped_any;
}

// Brings the agent's own entries up to the table where they stand: under each event of the
// table the first own entry is replaced in its place by a fresh one, and every other own entry
// is removed. Codex keys the trust of a hook by its event, its group's position and its hash, so
// moving the pet's group would shift the user's own groups and leave them untrusted. Gives the
// table events that already held an entry, in table order (false: none there yet).
std::vector<bool> refresh_own_hooks_in_place(JsonValue& document, const AgentSpec& agent,
                                             std::string_view exe_text) {
  std::vector<bool> placed(agent.events.size(), false);
  rewrite_own_entries(document, agent.id, [&](std::string_view event, JsonValue& entry) {
    const AgentEvent* wanted = table_event(agent, event);
    if (wanted == nullptr) return false;
    const auto index = static_cast<std::size_t>(wanted - agent.events.data());
    if (placed[index]) return false;
    entry = own_hook_entry(agent, wanted->argument, exe_text);
    placed[index] = true;
    return true;
  });
  return placed;
}

bool ends_with_line_feed(std::string_view text) { return !text.empty() && text.back() == '\n'; }

// Refused before anything is written: the agent reads the last of two equal keys, so entries put
// in or taken out of the first would not be what it runs.
Status duplicate_key_error(const AgentSpec& agent, const JsonValue& document) {
  auto where = duplicate_hooks_key(document);
  if (!where) return {};
  return Error{std::string(agent.config_path) + " 에 " + *where + " 키가 두 번 이상 있다"};
}

}  // namespace

bool agent_is_linked(const AgentSpec& agent) {
  auto text = read_text_file(agent_config_path(agent.config_path));
  if (!text || !config_mentions_hook(*text, agent.id)) return false;
  // With a key written twice, what counts is what the agent reads.
  auto document = parse_document(*text);
  if (!document || !duplicate_hooks_key(*document)) return true;
  return agent_reads_own_hook(*document, agent.id);
}

bool remove_own_hooks(JsonValue& document, std::string_view agent_id) {
  const bool removed = rewrite_own_entries(document, agent_id, [](auto, auto&) { return false; });
  const JsonValue* hooks = member(document, "hooks");
  if (removed && hooks != nullptr && hooks->members.empty())
    object_set(document, "hooks", std::nullopt);
  return removed;
}

Status link_document(JsonValue& document, const AgentSpec& agent, std::string_view exe_text) {
  const std::vector<bool> placed = refresh_own_hooks_in_place(document, agent, exe_text);

  JsonValue hooks = JsonValue::object();
  if (const JsonValue* existing = object_get(document, "hooks")) {
    if (!existing->is_object())
      return Error{std::string(agent.config_path) + " 의 hooks 가 객체가 아니다"};
    hooks = *existing;
  }
  for (std::size_t i = 0; i < agent.events.size(); ++i) {
    const auto& event = agent.events[i];
    JsonValue list = JsonValue::array();
    if (const JsonValue* existing = object_get(hooks, event.hook_event)) {
      if (!existing->is_array())
        return Error{"hooks." + std::string(event.hook_event) + " 가 배열이 아니다"};
      if (placed[i]) continue;
      list = *existing;
    }
    JsonValue group = JsonValue::object();
    JsonValue entries = JsonValue::array();
    entries.elements.push_back(own_hook_entry(agent, event.argument, exe_text));
    group.members.push_back({"hooks", std::move(entries)});
    list.elements.push_back(std::move(group));
    object_set(hooks, event.hook_event, std::move(list));
  }
  object_set(document, "hooks", std::move(hooks));
  return {};
}

bool link_outdated(std::string_view text, const AgentSpec& agent, std::string_view exe_text) {
  if (!config_mentions_hook(text, agent.id)) return false;
  auto parsed = parse_document(text);
  if (!parsed || !parsed->is_object()) return false;
  JsonValue linked = *parsed;
  if (!link_document(linked, agent, exe_text)) return false;
  return !json_equal(linked, *parsed);
}

Status link_agent_hooks(const AgentSpec& agent) {
  return link_agent_hooks(agent, current_exe_text());
}

Status link_agent_hooks(const AgentSpec& agent, std::string_view exe_text) {
  const auto path = agent_config_path(agent.config_path);
  JsonValue document = JsonValue::object();
  bool final_line_feed = true;

  if (file_info_readable(path)) {
    auto read = read_text_file(path);
    if (!read) return read.failure();
    const std::string& text = *read;
    if (!is_blank(text)) {
      auto parsed = parse_document(text);
      if (!parsed) return parsed.failure();
      document = std::move(parsed).value();
      if (auto unique = duplicate_key_error(agent, document); !unique) return unique;
      final_line_feed = ends_with_line_feed(text);
    }
    if (!config_mentions_hook(text, agent.id)) {
      const auto source = resolve_path(path).value_or(path);
      if (auto backup = write_backup_file(source, backup_path(agent.config_path)); !backup)
        return backup;
    }
    if (!document.is_object()) return Error{std::string(agent.config_path) + " 이 객체가 아니다"};
  }

  if (auto linked = link_document(document, agent, exe_text); !linked) return linked;
  return write_json_file(agent.config_path, document, final_line_feed);
}

Status unlink_agent_hooks(const AgentSpec& agent) {
  const auto path = agent_config_path(agent.config_path);
  if (!file_info_readable(path)) return {};
  auto read = read_text_file(path);
  if (!read) return read.failure();
  const std::string& text = *read;
  auto parsed = parse_document(text);
  if (!parsed) return parsed.failure();
  JsonValue result = std::move(parsed).value();
  if (auto unique = duplicate_key_error(agent, result); !unique) return unique;

  // Removing anything makes the result differ from the document, so "nothing removed" is the
  // json_equal test without a copy of the document.
  if (!remove_own_hooks(result, agent.id)) return {};

  if (result.is_object() && result.members.empty()) {
    if (file_info_readable(backup_path(agent.config_path))) {
      return write_json_file(agent.config_path, result, ends_with_line_feed(text));
    }
    return remove_file(path);
  }
  return write_json_file(agent.config_path, result, ends_with_line_feed(text));
}

}  // namespace tovri
