/*
 * Runs a self-test that links each agent's hooks into a throwaway folder and checks that linking
 * is idempotent and that unlinking restores the original file. agent_link_test accepts the folder
 * only if it passes two checks: link_test_folder_accepted checks the text, and resolves_inside
 * checks the real filesystem. Only then does it set TOVRI_AGENT_HOME to the folder and call
 * run_cycle. run_cycle empties the folder and writes SAMPLE_SETTINGS as the Claude settings. For
 * each agent it links twice, checks every event holds exactly one entry equal to own_hook_entry,
 * and unlinks. Finally the Claude file must match the sample byte for byte, and no Codex hooks
 * file may remain.
 */
#include "agents/link_self_test.hpp"

#include <optional>
#include <string>
#include <system_error>

#include "agents/agent_files.hpp"
#include "agents/agents.hpp"
#include "agents/hook_linking.hpp"
#include "agents/own_hook_entry.hpp"
#include "json/json_value.hpp"
#include "platform/console_text.hpp"
#include "platform/environment_write.hpp"
#include "platform/file_ops.hpp"
#include "platform/folders.hpp"
#include "platform/path_lossy.hpp"
#include "platform/path_text.hpp"

namespace tovri {

// Mixes a user's own Stop hook, unrelated keys, a number written with an exponent, and string
// escapes around non-ASCII text. The byte comparison after unlinking therefore shows that every
// part besides the pet's entries came back unchanged, spelling included.
const std::string_view SAMPLE_SETTINGS =
    "{\n"
    "  \"model\": \"opus\",\n"
    "  \"permissions\": {\n"
    "    \"allow\": [\n"
    "      \"Bash(ls:*)\"\n"
    "    ],\n"
    "    \"deny\": []\n"
    "  },\n"
    "  \"hooks\": {\n"
    "    \"Stop\": [\n"
    "      {\n"
    "        \"hooks\": [\n"
    "          {\n"
    "            \"type\": \"command\",\n"
    "            \"command\": \"say 끝\"\n"
    "          }\n"
    "        ]\n"
    "      }\n"
    "    ]\n"
    "  },\n"
    "  \"cleanupPeriodDays\": 1e2,\n"
    "  \"env\": {\n"
    "    \"A\": \"첫줄\\n둘째 \\\"따옴\\\" \\u0001 😀\"\n"
    "  }\n"
    "}\n";

namespace {

// Both slash kinds split components, so a folder text written with backslashes is checked the same
// way.
bool is_separator(char c) { return c == '/' || c == '\\'; }

// The number of the agent's own entries in the text (0 when it is not a document).
std::size_t count_own_entries(std::string_view text, std::string_view agent_id) {
  // A text that does not parse counts as having no entries, so the count check in run_cycle fails
  // instead of the parse error surfacing.
  auto document = parse_document(text);
  if (!document) return 0;
  const JsonValue* hooks = object_get(*document, "hooks");
  if (hooks == nullptr || !hooks->is_object()) return 0;
  std::size_t count = 0;
  // Every event in the file is walked, not only the table's events. An own entry left under an
  // unexpected event therefore pushes the count above agent.events.size().
  for (const auto& event : hooks->members) {
    if (!event.value.is_array()) continue;
    for (const auto& group : event.value.elements) {
      const JsonValue* entries = object_get(group, "hooks");
      if (entries == nullptr || !entries->is_array()) continue;
      for (const auto& entry : entries->elements) {
        if (is_own_hook_entry(entry, agent_id)) ++count;
      }
    }
  }
  return count;
}

// Every event of the table holds exactly one own entry, and that entry runs the relay with the
// event's own argument.
bool each_event_linked_once(std::string_view text, const AgentSpec& agent) {
  // A missing document, `hooks` object or event array fails the whole check, because the loop
  // below then returns false at the first event.
  auto document = parse_document(text);
  const JsonValue* hooks = document ? object_get(*document, "hooks") : nullptr;
  for (const auto& event : agent.events) {
    const JsonValue* groups = hooks == nullptr ? nullptr : object_get(*hooks, event.hook_event);
    if (groups == nullptr || !groups->is_array()) return false;
    std::size_t own = 0;
    for (const auto& group : groups->elements) {
      const JsonValue* entries = object_get(group, "hooks");
      if (entries == nullptr || !entries->is_array()) continue;
      for (const auto& entry : entries->elements) {
        if (!is_own_hook_entry(entry, agent.id)) continue;
        ++own;
        // The expected entry is built with current_exe_text, which is the path the one-argument
        // link_agent_hooks links with.
        if (!json_equal(entry, own_hook_entry(agent, event.argument, current_exe_text())))
          return false;
      }
    }
    // Zero means linking missed the event, and two means the second link appended instead of
    // replacing in place.
    if (own != 1) return false;
  }
  return true;
}

// The steps after the guard; success on a pass, else the failure reason.
Status run_cycle(const std::string& folder) {
  std::error_code ignored;
  // The folder's old contents go first, and errors are ignored so that a folder that does not
  // exist yet is fine; create_folders reports any real failure.
  std::filesystem::remove_all(path_from_utf8(folder), ignored);
  for (const char* sub : {"/.claude", "/.codex"}) {
    if (auto made = create_folders(path_from_utf8(folder + sub)); !made) return made;
  }
  const auto settings = path_from_utf8(folder + "/.claude/settings.json");
  if (auto written = write_file_flushed(settings, SAMPLE_SETTINGS, false); !written) return written;

  for (const auto& agent : AGENTS) {
    const std::string name(agent.name);
    // Linking twice is the idempotence check: after the second call each event must still hold one
    // own entry, not two.
    if (auto linked = link_agent_hooks(agent); !linked) return linked;
    if (auto linked = link_agent_hooks(agent); !linked) return linked;
    auto read = read_text_file(agent_config_path(agent.config_path));
    if (!read) return read.failure();
    const std::string& text = *read;
    write_text(OutputStream::standard_output, "── " + name + " 연결 뒤\n" + text + "\n");
    const std::size_t count = count_own_entries(text, agent.id);
    // There are three independent views. The raw text must mention the hook, the total must equal
    // the number of events (nothing stray elsewhere), and each event must hold exactly one
    // matching entry.
    if (!agent_is_linked(agent) || count != agent.events.size() ||
        !each_event_linked_once(text, agent)) {
      return Error{name + " hook 수가 " + std::to_string(count) + " 이다"};
    }
    if (auto unlinked = unlink_agent_hooks(agent); !unlinked) return unlinked;
    // Unlinking must leave no mention at all in the raw text, not just no entries that parse as
    // the pet's.
    if (agent_is_linked(agent)) return Error{name + " 끊은 뒤에도 남았다"};
  }

  auto restored = read_text_file(settings);
  if (!restored) return restored.failure();
  // An exact comparison: unlinking must drop the `hooks` additions and give back the user's Stop
  // group, the key order and the original formatting.
  if (*restored != SAMPLE_SETTINGS) return Error{"Claude 설정이 원본과 다르다\n" + *restored};
  // The Codex file did not exist before the cycle, so it must not be readable after it.
  if (file_info_readable(path_from_utf8(folder + "/.codex/hooks.json")))
    return Error{"새로 만든 Codex 파일이 남았다"};
  return {};
}

// The accepted prefix the folder text begins with (the temporary folder's text with a separator,
// "/private/tmp/" or "/tmp/"), or nothing.
std::optional<std::string> temporary_prefix(std::string_view folder,
                                            std::string_view temp_folder_text) {
  std::string temp(temp_folder_text);
  // A temporary folder text gains a trailing '/'; for example "/var/tmp" becomes "/var/tmp/", so
  // "/var/tmpx/a" does not match it.
  if (!temp.empty() && !is_separator(temp.back())) temp += '/';
  for (std::string_view prefix :
       {std::string_view(temp), std::string_view("/private/tmp/"), std::string_view("/tmp/")}) {
    // The size check skips an empty temporary folder text and a bare "/", so the root can never be
    // the accepted prefix.
    if (prefix.size() > 1 && folder.starts_with(prefix)) return std::string(prefix);
  }
  return std::nullopt;
}

// The text says nothing about links: the folder and each of its components that exists must be
// no link and resolve to the resolved temporary folder followed by the same names, so what the
// test empties lies strictly inside the temporary folder.
bool resolves_inside(std::string_view folder, const std::string& prefix) {
  // The prefix itself may be a link (such as /tmp on some systems); only the components after it
  // are checked, each against the resolved prefix extended by the same names.
  auto expected = resolve_path(path_from_utf8(prefix));
  if (!expected) return false;
  std::size_t start = prefix.size();
  // Using `<=` lets the last component be read when the text ends without a separator. For prefix
  // "/tmp/" and folder "/tmp/a/b", the loop checks "/tmp/a", then "/tmp/a/b".
  while (start <= folder.size()) {
    std::size_t end = start;
    while (end < folder.size() && !is_separator(folder[end])) ++end;
    const auto part = folder.substr(start, end - start);
    start = end + 1;
    // Empty and "." parts add nothing to the path; ".." has already been refused by
    // link_test_folder_accepted.
    if (part.empty() || part == ".") continue;
    *expected /= path_from_utf8(part);
    const auto component = path_from_utf8(std::string(folder.substr(0, end)));
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(component, ec);
    if (status.type() == std::filesystem::file_type::not_found)
      return true;  // nothing below exists
    // Any other status error counts as outside, as does a component that is itself a link.
    if (ec || status.type() == std::filesystem::file_type::symlink) return false;
    const auto resolved = resolve_path(component);
    if (!resolved || *resolved != *expected) return false;
  }
  return true;
}

}  // namespace

// The text checks do not touch the filesystem; resolves_inside adds the filesystem checks.
bool link_test_folder_accepted(std::string_view folder, std::string_view temp_folder_text) {
  const auto prefix = temporary_prefix(folder, temp_folder_text);
  if (!prefix) return false;
  const std::string_view rest = folder.substr(prefix->size());
  // Every component of the whole text: no "..", and something real after the prefix.
  auto components_ok = [](std::string_view text, bool& has_real) {
    // Each separator, plus the end of the text, closes one component; "a//b" yields an empty part,
    // which is neither ".." nor real.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && !is_separator(text[i])) continue;
      const auto part = text.substr(start, i - start);
      if (part == "..") return false;
      if (!part.empty() && part != ".") has_real = true;
      start = i + 1;
    }
    return true;
  };
  bool unused = false, real_after_prefix = false;
  // The whole folder is checked for "..", but only the rest after the prefix must hold a real
  // name. So "/tmp/." and "/tmp//" are refused, while "/tmp/a" is accepted.
  return components_ok(folder, unused) && components_ok(rest, real_after_prefix) &&
         real_after_prefix;
}

int agent_link_test(std::string_view folder_text) {
  const std::string folder(folder_text);
  const std::string temp = path_to_utf8_lossy(temp_dir());
  if (!link_test_folder_accepted(folder, temp) ||
      !resolves_inside(folder, *temporary_prefix(folder, temp))) {
    write_text(OutputStream::standard_error, "임시 폴더만 쓴다: " + folder + "\n");
    return 1;
  }
  // The variable is set only after both checks pass, just before the cycle that empties the
  // folder.
  set_env_var("TOVRI_AGENT_HOME", folder);
  if (auto cycle = run_cycle(folder); !cycle) {
    write_text(OutputStream::standard_error, "실패: " + cycle.error() + "\n");
    return 1;
  }
  write_text(OutputStream::standard_output, "통과: 두 번 연결해도 한 벌, 끊으면 원본과 같다\n");
  return 0;
}

}  // namespace tovri
