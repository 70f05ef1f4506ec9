#pragma once
// The title of a Claude Code conversation as the relay tells it, helped by the title memo: the
// title Claude Code sent for the session (it sends it with a prompt and with the session's start,
// not with the events that show a bubble), else the transcript's, searched only where it grew.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "hook/title_memo.hpp"

namespace tovri {

// Brings the session's remembered title up to date with the payload: a title it carries is
// remembered; a prompt or a session's start without one (the events that would carry it) says
// the session has none now.
void note_session_title(TitleMemo& memo, const nlohmann::json& payload);

// The transcript's title, searching only what was appended since the search that `memo`
// remembers for this path (a full search when it remembers none that still holds), and
// remembering this one in `memo`.
std::optional<std::string> transcript_title(const std::filesystem::path& transcript,
                                            TitleMemo& memo);

// The same with the memo kept in a file, written back when it changed.
std::optional<std::string> transcript_title(const std::filesystem::path& transcript,
                                            const std::filesystem::path& memo_file);

// The payload's title: the session title it carries, else the one remembered for its session,
// else its transcript's. With `shown` false only the memo is brought up to date (the events that
// show no caption). The memo file is read once and written back when it changed.
std::optional<std::string> remembered_title(const nlohmann::json& payload,
                                            const std::filesystem::path& memo_file, bool shown);

}  // namespace tovri
