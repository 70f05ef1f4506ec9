// The pet's own hook entry in an agent's file: how it is written, and how it is told from the
// user's own entries.
#include "agents/own_hook_entry.hpp"

namespace tovri {

namespace {

constexpr std::string_view HOOK_OPTION = "--tovri-hook";

std::string hook_option_with(std::string_view agent_id) {
  return std::string(HOOK_OPTION) + " " + std::string(agent_id);
}

}  // namespace

// The first form matches a command string, for example "… --tovri-hook codex …".
bool config_mentions_hook(std::string_view text, std::string_view agent_id) {
  if (text.find(hook_option_with(agent_id)) != std::string_view::npos) return true;
  std::string quoted_id;
  quoted_id.reserve(agent_id.size() + 2);
  quoted_id.append(1, '"').append(agent_id).append(1, '"');
  // The two searches run separately over the whole text, so the quoted option and the quoted id
  // need not be adjacent. This is how the argument-list form, written as JSON strings, is
  // recognised.
  return text.find("\"--tovri-hook\"") != std::string_view::npos &&
         text.find(quoted_id) != std::string_view::npos;
}

bool is_own_hook_entry(const JsonValue& entry, std::string_view agent_id) {
  if (const JsonValue* command = object_get(entry, "command");
      command != nullptr && command->is_string() &&
      command->text.find(hook_option_with(agent_id)) != std::string::npos) {
    return true;
  }
  // This is the argument-list form. after_option is reset by every string, so the option must be
  // the string just before the id, while non-string elements in between are ignored:
  // ["--tovri-hook", 5, "claude"] still matches.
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
  // For claude, the path goes alone into `command` and the rest into `args`, so the path needs no
  // quoting.
  if (agent.id == "claude") {
    entry.members.push_back({"command", JsonValue::string(std::string(exe_text))});
    JsonValue args = JsonValue::array();
    args.elements.push_back(JsonValue::string(std::string(HOOK_OPTION)));
    args.elements.push_back(JsonValue::string(std::string(agent.id)));
    args.elements.push_back(JsonValue::string(std::string(event_argument)));
    entry.members.push_back({"args", std::move(args)});
  } else {
    std::string exe(exe_text);
    // Only a space triggers quoting; the path is otherwise inserted into the command string as it
    // is.
    if (exe.find(' ') != std::string::npos) exe = "\"" + exe + "\"";
    entry.members.push_back({"command", JsonValue::string(exe + " " + hook_option_with(agent.id) +
                                                          " " + std::string(event_argument))});
  }
  // "5" is used when the argument is not in the agent's table; if several events share the
  // argument, the last one's timeout wins.
  std::string_view timeout = "5";
  for (const auto& event : agent.events) {
    if (event.argument == event_argument) timeout = event.timeout;
  }
  entry.members.push_back({"timeout", JsonValue::number(std::string(timeout))});
  return entry;
}

}  // namespace tovri
