/*
 * Builds the message the relay sends the running pet about one hook event, and its wire line.
 * project_name breaks the working folder into components, skips any drive or share prefix and
 * takes the last real component. session_of chooses the session key. build_hook_message caps each
 * text field before it goes in. hook_message_line turns the finished message into a line, or gives
 * nothing if serializing fails.
 */
#include "hook/hook_message.hpp"

#include <vector>

#include "hook/hook_field_bounds.hpp"

namespace tovri {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Runs of separators count as one and leading or trailing ones add nothing, so "/a//b/" gives
// {"a", "b"}, and an empty or separator-only path gives none.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    std::size_t start = i;
    while (i < path.size() && !is_separator(path[i])) ++i;
    if (i > start) parts.push_back(path.substr(start, i - start));
  }
  return parts;
}

}  // namespace

std::optional<std::string> project_name(std::string_view cwd) {
  auto parts = components(cwd);
  std::size_t first = 0;
  if (cwd.size() >= 2 && is_separator(cwd[0]) && is_separator(cwd[1])) {
    // \\server\share, \\?\C:, \\?\UNC\server\share and \\.\device are prefixes.
    first = 2;
    // "\\?\UNC\srv\share\x" splits into "?", "UNC", "srv", "share", "x", so four components are
    // skipped; "\\srv\share\x" skips two.
    if (parts.size() >= 2 && parts[0] == "?" && parts[1] == "UNC") first = 4;
  } else if (cwd.size() >= 2 && cwd[1] == ':' &&
             ((cwd[0] >= 'A' && cwd[0] <= 'Z') || (cwd[0] >= 'a' && cwd[0] <= 'z'))) {
    // A drive prefix; "C:name" is relative to that drive's folder.
    if (!parts.empty()) {
      // "C:\work" splits into "C:" and "work", so "C:" is skipped; "C:name" yields one component,
      // trimmed to "name".
      if (parts[0].size() == 2) {
        first = 1;
      } else {
        parts[0].remove_prefix(2);
      }
    }
  }
  std::optional<std::string> last;
  for (std::size_t i = first; i < parts.size(); ++i) {
    // A "." component never replaces the last one, so "C:\a\." still gives "a".
    if (parts[i] == ".") continue;
    last = std::string(parts[i]);
  }
  // A trailing ".." names no folder by itself, so no project is given.
  if (last == "..") return std::nullopt;
  return last;
}

std::string session_of(const nlohmann::json& payload) {
  if (const auto* id = string_member(payload, "session_id"); id != nullptr && !id->empty())
    return *id;
  if (const auto* cwd = string_member(payload, "cwd"); cwd != nullptr) return *cwd;
  return {};
}

nlohmann::json build_hook_message(std::string_view agent, const PetSignal& signal,
                                  const nlohmann::json& payload,
                                  const std::optional<std::string>& title) {
  const std::string* cwd = string_member(payload, "cwd");
  auto project = project_name(cwd != nullptr ? std::string_view(*cwd) : std::string_view());
  // Every field bounded, so the message always fits what the pet reads.
  auto or_null = [](const std::optional<std::string>& v) {
    // An absent value becomes JSON null, not an empty text, so the pet can tell missing from
    // empty.
    return v ? nlohmann::json(bounded_shown_text(*v)) : nlohmann::json(nullptr);
  };
  nlohmann::json m = nlohmann::json::object();
  m["agent"] = std::string(utf8_prefix(agent, MAX_AGENT_BYTES));
  m["detail"] = or_null(signal.detail);
  m["project"] = or_null(project);
  m["session"] = bounded_session(session_of(payload));
  m["signal"] = signal.signal;
  m["title"] = or_null(title);
  return m;
}

std::optional<std::string> hook_message_line(const nlohmann::json& message) {
  try {
    // dump throws on a text that is not UTF-8; that message is dropped rather than sent.
    return message.dump() + '\n';
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace tovri
