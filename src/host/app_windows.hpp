#pragma once
// The settings and play windows, opened or brought to the front on request of the pages.
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace tovri {

// Keeps the ASCII letters and digits of `text`, in order.
std::string keep_ascii_alnum(std::string_view text);

// The script that switches an open play page to `tab` (already cleaned).
std::string tab_switch_script(std::string_view tab);

WindowSpec settings_window_spec();
WindowSpec play_window_spec(std::string_view cleaned_tab);

// Both answer the call from a task of the shell's asynchronous runtime.
void open_settings(const CommandCall& call, const AppHandle& app);
void open_play(const CommandCall& call, const AppHandle& app);

}  // namespace tovri
