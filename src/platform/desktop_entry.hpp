#pragma once
// The XDG desktop entry that starts this program at login: its text, and what an existing
// entry names, by the desktop-entry rules for string values and for the Exec key's quoting.
#include <optional>
#include <string>
#include <string_view>

namespace tovri {

// The Exec value that runs `program` (UTF-8) with no arguments: quoted whole, so a path with
// spaces, quotes, `$`, backslashes or `%` runs that program and nothing else.
std::string desktop_exec_value(std::string_view program);

// The whole entry file for launch at login: named `name`, with the theme icon `icon`, and
// skipped by the desktop once `program` is gone (TryExec).
std::string autostart_desktop_entry(std::string_view name, std::string_view program,
                                    std::string_view icon);

struct DesktopEntryFacts {
  std::optional<std::string> program;  // the first word of Exec, unquoted; none when unreadable
  bool hidden = false;                 // Hidden=true: the entry counts as deleted
};

// What the [Desktop Entry] group of an entry file says.
DesktopEntryFacts read_desktop_entry(std::string_view text);

}  // namespace tovri
