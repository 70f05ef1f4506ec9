#include "hook/hook_relay.hpp"

#include <chrono>

#include "hook/bounded_json.hpp"
#include "hook/hook_message.hpp"
#include "hook/hook_port_file.hpp"
#include "hook/hook_signal.hpp"
#include "hook/transcript_title.hpp"
#include "platform/loopback_socket.hpp"
#include "platform/path_text.hpp"
#include "platform/regular_file.hpp"
#include "platform/standard_input.hpp"
#include "text/utf8.hpp"

namespace tovri {

namespace {

constexpr std::chrono::milliseconds CONNECT_TIMEOUT{400};
constexpr std::chrono::milliseconds SEND_TIMEOUT{400};

// The pet writes one short line; anything much larger is not its file.
constexpr std::size_t MAX_HOOK_PORT_FILE_BYTES = 256;

// The pet writes the file itself, so a pipe, a device or a link there is someone else's.
std::optional<std::string> read_hook_port_text(const std::filesystem::path& path) {
  auto text = read_regular_file(path, MAX_HOOK_PORT_FILE_BYTES, Links::refuse);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return text;
}

}  // namespace

nlohmann::json hook_payload(std::string_view input) {
  if (!is_valid_utf8(input)) return nullptr;
  auto value = parse_bounded_json(input, MAX_PAYLOAD_DEPTH);
  if (!value) return nullptr;
  return std::move(*value);
}

std::optional<nlohmann::json> hook_message_for(std::string_view agent, std::string_view event,
                                               const nlohmann::json& payload) {
  auto signal = hook_signal(event, payload);
  if (!signal) return std::nullopt;
  std::optional<std::string> title;
  if (agent == "claude") {
    if (const auto* transcript = string_member(payload, "transcript_path"))
      title = transcript_title(path_from_utf8(*transcript));
  }
  return build_hook_message(agent, *signal, payload, title);
}

void deliver_hook_message(nlohmann::json message, const std::filesystem::path& port_file) {
  auto text = read_hook_port_text(port_file);
  if (!text) return;
  auto hook_port = parse_hook_port(*text);
  if (!hook_port) return;
  message["token"] = hook_port->token;
  auto line = hook_message_line(message);
  if (!line) return;
  auto connection = connect_loopback(hook_port->port, CONNECT_TIMEOUT);
  if (!connection) return;
  set_send_timeout(*connection, SEND_TIMEOUT);
  send_all(*connection, *line);
}

void relay_hook_event(std::string_view agent, std::string_view event, std::string_view input,
                      const std::filesystem::path& port_file) {
  auto message = hook_message_for(agent, event, hook_payload(input));
  if (message) deliver_hook_message(std::move(*message), port_file);
}

void run_hook_relay(std::string_view agent, std::string_view event) {
  try {
    const std::string input = read_standard_input(MAX_HOOK_INPUT_BYTES);
    relay_hook_event(agent, event, input, hook_port_path());
  } catch (...) {
    // The agent waits for us: whatever went wrong, end quietly.
  }
}

}  // namespace tovri
