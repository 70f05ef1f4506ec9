#pragma once
// The table of supported agents.
#include <array>
#include <span>
#include <string_view>

namespace tovri {

// One hook event of an agent: its name in the agent's configuration file and the event argument
// the hook relay gets for it, and the time-out in seconds its entry asks for (JSON number text).
struct AgentEvent {
  std::string_view hook_event;
  std::string_view argument;
  std::string_view timeout = "5";
};

struct AgentSpec {
  std::string_view id;           // the key in commands and in the hook command line
  std::string_view name;         // shown to the user
  std::string_view config_path;  // relative to the home folder, with '/' separators
  std::span<const AgentEvent> events;
};

inline constexpr AgentEvent CLAUDE_EVENTS[] = {
    {"UserPromptSubmit", "start"},
    {"Stop", "stop"},
    {"StopFailure", "error"},
    {"Notification", "notify"},
    // At once, with the tool's name: the notification of a prompt comes only seconds later.
    {"PermissionRequest", "permission"},
    // All an interrupted `claude -p` sends.
    {"SessionEnd", "end"},
};

inline constexpr AgentEvent CODEX_EVENTS[] = {
    {"UserPromptSubmit", "start"},
    {"Stop", "stop"},
    {"PermissionRequest", "permission"},
    // Codex caps an Interrupt hook at 3 s and warns on every run about a longer one.
    {"Interrupt", "interrupt", "3"},
    // A failed model call ends the turn without a Stop, unless the repeated request follows.
    {"PreModelRequest", "request"},
    {"PostModelRequest", "model"},
    {"SessionEnd", "end"},
};

inline constexpr std::array<AgentSpec, 2> AGENTS = {{
    {"claude", "Claude Code", ".claude/settings.json", CLAUDE_EVENTS},
    {"codex", "Codex", ".codex/hooks.json", CODEX_EVENTS},
}};

// The row with exactly this id, or nullptr.
inline const AgentSpec* find_agent(std::string_view id) {
  for (const auto& a : AGENTS) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

}  // namespace tovri
