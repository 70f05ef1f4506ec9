#include "agents/hook_linking.hpp"

#include "platform/file_ops.hpp"
#include "text/white_space.hpp"

namespace tovri {

namespace {

constexpr std::string_view HOOK_OPTION = "--tovri-hook";

std::string hook_option_with(std::string_view agent_id) {
  return std::string(HOOK_OPTION) + " " + std::string(agent_id);
}

// True when the event is one of those that link fills again.
bool is_refilled(std::string_view event, std::span<const AgentEvent> refilled) {
  for (const auto& e : refilled) {
    if (e.hook_event == event) return true;
  }
  return false;
}

// Removes the agent's own entries in place; true when anything was removed. Same result as
// building a new hooks object, without copying the parts that stay.
// `refilled`: events that the caller (link) fills again at once; those keep their key, and the
// document keeps its `hooks` key, in place even when emptied, so that linking again does not
// move them to the end (see link_agent_hooks).
bool remove_own_hooks_in_place(JsonValue& document, std::string_view agent_id,
                               std::span<const AgentEvent> refilled = {}) {
  if (!document.is_object()) return false;
  JsonValue* hooks = nullptr;
  for (auto& m : document.members) {
    if (m.key == "hooks") {
      hooks = &m.value;
      break;
    }
  }
  if (hooks == nullptr || !hooks->is_object()) return false;

  bool removed_any = false;
  auto& events = hooks->members;
  for (std::size_t e = 0; e < events.size();) {
    JsonValue& groups = events[e].value;
    if (!groups.is_array()) {
      ++e;
      continue;
    }
    const bool had_groups = !groups.elements.empty();
    bool removed_here = false;
    for (std::size_t g = 0; g < groups.elements.size();) {
      JsonValue& group = groups.elements[g];
      JsonValue* entries = nullptr;
      if (group.is_object()) {
        for (auto& m : group.members) {
          if (m.key == "hooks") {
            entries = &m.value;
            break;
          }
        }
      }
      if (entries == nullptr || !entries->is_array() || entries->elements.empty()) {
        ++g;
        continue;
      }
      auto& list = entries->elements;
      const std::size_t before = list.size();
      std::erase_if(list,
                    [&](const JsonValue& entry) { return is_own_hook_entry(entry, agent_id); });
      if (list.size() == before) {
        ++g;
        continue;
      }
      removed_here = true;
      if (list.empty()) {
        groups.elements.erase(groups.elements.begin() + static_cast<std::ptrdiff_t>(g));
      } else {
        ++g;
      }
    }
    removed_any = removed_any || removed_here;
    if (had_groups && groups.elements.empty() && !is_refilled(events[e].key, refilled)) {
      events.erase(events.begin() + static_cast<std::ptrdiff_t>(e));
    } else {
      ++e;
    }
  }
  if (removed_any && events.empty() && refilled.empty())
    object_set(document, "hooks", std::nullopt);
  return removed_any;
}

bool ends_with_line_feed(std::string_view text) { return !text.empty() && text.back() == '\n'; }

}  // namespace

bool config_mentions_hook(std::string_view text, std::string_view agent_id) {
  if (text.find(hook_option_with(agent_id)) != std::string_view::npos) return true;
  std::string quoted_id;
  quoted_id.reserve(agent_id.size() + 2);
  quoted_id.append(1, '"').append(agent_id).append(1, '"');
  return text.find("\"--tovri-hook\"") != std::string_view::npos &&
         text.find(quoted_id) != std::string_view::npos;
}

bool agent_is_linked(const AgentSpec& agent) {
  auto text = read_text_file(agent_config_path(agent.config_path));
  return text.index() == TEXT_OK && config_mentions_hook(std::get<TEXT_OK>(text), agent.id);
}

bool is_own_hook_entry(const JsonValue& entry, std::string_view agent_id) {
  if (const JsonValue* command = object_get(entry, "command");
      command != nullptr && command->is_string() &&
      command->text.find(hook_option_with(agent_id)) != std::string::npos) {
    return true;
  }
  const JsonValue* args = object_get(entry, "args");
  if (args == nullptr || !args->is_array()) return false;
  bool after_option = false;
  for (const auto& arg : args->elements) {
    if (!arg.is_string()) continue;  // other kinds are skipped, not counted
    if (after_option && arg.text == agent_id) return true;
    after_option = arg.text == HOOK_OPTION;
  }
  return false;
}

JsonValue own_hook_entry(const AgentSpec& agent, std::string_view event_argument,
                         std::string_view exe_text) {
  JsonValue entry = JsonValue::object();
  entry.members.push_back({"type", JsonValue::string("command")});
  if (agent.id == "claude") {
    entry.members.push_back({"command", JsonValue::string(std::string(exe_text))});
    JsonValue args = JsonValue::array();
    args.elements.push_back(JsonValue::string(std::string(HOOK_OPTION)));
    args.elements.push_back(JsonValue::string(std::string(agent.id)));
    args.elements.push_back(JsonValue::string(std::string(event_argument)));
    entry.members.push_back({"args", std::move(args)});
  } else {
    std::string exe(exe_text);
    if (exe.find(' ') != std::string::npos) exe = "\"" + exe + "\"";
    entry.members.push_back({"command", JsonValue::string(exe + " " + hook_option_with(agent.id) +
                                                          " " + std::string(event_argument))});
  }
  std::string_view timeout = "5";
  for (const auto& event : agent.events) {
    if (event.argument == event_argument) timeout = event.timeout;
  }
  entry.members.push_back({"timeout", JsonValue::number(std::string(timeout))});
  return entry;
}

JsonValue remove_own_hooks(const JsonValue& document, const AgentSpec& agent) {
  JsonValue out = document;
  remove_own_hooks_in_place(out, agent.id);
  return out;
}

LinkResult link_agent_hooks(const AgentSpec& agent) {
  return link_agent_hooks(agent, current_exe_text());
}

LinkResult link_agent_hooks(const AgentSpec& agent, std::string_view exe_text) {
  const auto path = agent_config_path(agent.config_path);
  JsonValue document = JsonValue::object();
  bool final_line_feed = true;

  if (file_info_readable(path)) {
    auto read = read_text_file(path);
    if (read.index() == TEXT_ERROR) return std::get<TEXT_ERROR>(read);
    const std::string& text = std::get<TEXT_OK>(read);
    if (!is_blank(text)) {
      auto parsed = parse_document(text);
      if (auto* err = std::get_if<std::string>(&parsed)) return *err;
      document = std::get<JsonValue>(std::move(parsed));
      final_line_feed = ends_with_line_feed(text);
    }
    if (!config_mentions_hook(text, agent.id)) {
      const auto source = resolve_path(path).value_or(path);
      if (auto err = write_backup_file(source, backup_path(agent.config_path))) return err;
    }
    if (!document.is_object()) return std::string(agent.config_path) + " 이 객체가 아니다";
  }

  // The agent's own events keep their places while they are filled again: dropping an emptied
  // event key and appending it anew would move it behind foreign keys, so that a second link
  // would give other bytes than the first.
  remove_own_hooks_in_place(document, agent.id, agent.events);

  JsonValue hooks = JsonValue::object();
  if (const JsonValue* existing = object_get(document, "hooks")) {
    if (!existing->is_object())
      return std::string(agent.config_path) + " 의 hooks 가 객체가 아니다";
    hooks = *existing;
  }
  for (const auto& event : agent.events) {
    JsonValue list = JsonValue::array();
    if (const JsonValue* existing = object_get(hooks, event.hook_event)) {
      if (!existing->is_array())
        return "hooks." + std::string(event.hook_event) + " 가 배열이 아니다";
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
  return write_json_file(agent.config_path, document, final_line_feed);
}

LinkResult unlink_agent_hooks(const AgentSpec& agent) {
  const auto path = agent_config_path(agent.config_path);
  if (!file_info_readable(path)) return std::nullopt;
  auto read = read_text_file(path);
  if (read.index() == TEXT_ERROR) return std::get<TEXT_ERROR>(read);
  const std::string& text = std::get<TEXT_OK>(read);
  auto parsed = parse_document(text);
  if (auto* err = std::get_if<std::string>(&parsed)) return *err;
  JsonValue result = std::get<JsonValue>(std::move(parsed));

  // Removing anything makes the result differ from the document, so "nothing removed" is the
  // json_equal test without a copy of the document.
  if (!remove_own_hooks_in_place(result, agent.id)) return std::nullopt;

  if (result.is_object() && result.members.empty()) {
    if (file_info_readable(backup_path(agent.config_path))) {
      return write_json_file(agent.config_path, result, ends_with_line_feed(text));
    }
    return io_result_text(remove_file(path));
  }
  return write_json_file(agent.config_path, result, ends_with_line_feed(text));
}

}  // namespace tovri
