#pragma once
// The relay that the agents run for every hook event (`tovri --tovri-hook <agent> <event>`).
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tovri {

inline constexpr std::size_t MAX_HOOK_INPUT_BYTES = 8u * 1024 * 1024;
// Agents' payloads are a few levels deep; deeper input is refused before it is built.
inline constexpr std::size_t MAX_PAYLOAD_DEPTH = 256;

// The payload read from the input bytes: any JSON value, or null when the bytes are not UTF-8,
// not JSON, or nested deeper than MAX_PAYLOAD_DEPTH.
nlohmann::json hook_payload(std::string_view input);

// The conversation title for the agent `claude`: the payload's `session_title`, else the title
// of its `transcript_path`; with a memo file, also the title remembered for the session, and only
// what the transcript gained since the last search of it is searched.
std::optional<std::string> hook_title(std::string_view agent, const nlohmann::json& payload,
                                      const std::filesystem::path& memo_file = {});

// The hook message without its token, or nothing when the event sends none.
std::optional<nlohmann::json> hook_message_for(std::string_view agent, std::string_view event,
                                               const nlohmann::json& payload);

// One relay pass over already read input bytes.
void relay_hook_event(std::string_view agent, std::string_view event, std::string_view input,
                      const std::filesystem::path& port_file);

// Reads standard input and relays; never prints, never fails.
void run_hook_relay(std::string_view agent, std::string_view event);

}  // namespace tovri
