#pragma once
// The page side of the shell's command channel: the script injected into every app page, the
// messages it posts and the scripts that answer them (see docs/page-bridge.md).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace tovri {

inline constexpr const char* APP_SCHEME = "tovri";
inline constexpr const char* APP_HOST = "localhost";
inline constexpr const char* APP_ORIGIN = "tovri://localhost";

// The page build's bridge (web/src/bridge/page-bridge.ts, built to PAGE_BRIDGE_ASSET) defines the
// function PAGE_BRIDGE_ENTRY, which the injected script calls.
inline constexpr std::string_view PAGE_BRIDGE_ASSET = "/page-bridge.js";
inline constexpr std::string_view PAGE_BRIDGE_ENTRY = "installPageBridge";

// The script injected into the window `label`: the bridge's `source`, installed. Every message it
// posts carries `token`, which only the injected script knows, so frames of other origins cannot
// speak for the page.
std::string page_bridge_script(std::string_view source, std::string_view label,
                               std::string_view token);

// True for an address on the app's own origin ("tovri://localhost/...").
bool is_app_page(std::string_view uri);

// An application page name ("index.html", "play.html?tab=dice") as its address; an address that
// is already on the app origin stays as it is.
std::string app_page_url(std::string_view page);

struct PageMessage {
  std::optional<std::int64_t> id;  // none: sent one way, nothing goes back, not even an error
  std::string cmd;
  Json args;                         // an object
  std::optional<std::string> error;  // set when the call itself is malformed
};

// How deep a call's message may nest, the message itself being level 1: the message, its `args`
// and a value of 511 levels, as deep as a settings store keeps. A deeper call is refused with an
// error, and nothing of its deep part is built.
inline constexpr std::size_t MAX_CALL_DEPTH = 513;

// A post holds one message, or the calls a page made at one go as an array of them: those that
// the bridge posted, in the order given. A message that was not posted by the bridge (not JSON, a
// wrong token) or has an id that is not a whole number is left out.
std::vector<PageMessage> parse_page_post(std::string_view text, std::string_view token);

// The scripts that deliver an answer and an event into the page.
std::string answer_script(std::int64_t id, bool ok, std::string_view text);
std::string event_script(std::string_view event, const Json& payload);
// `payload_json` is JSON text already.
std::string event_script_text(std::string_view event, std::string_view payload_json);

// "plugin:<facility>|<command>" split in two; nothing for a host command.
struct FacilityCommand {
  std::string facility, command;
};
std::optional<FacilityCommand> split_facility_key(std::string_view cmd);

// JSON text with invalid UTF-8 replaced rather than thrown on.
std::string json_text(const Json& value);

}  // namespace tovri
