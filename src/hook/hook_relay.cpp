#include "hook/hook_relay.hpp"

#include <chrono>
#include <fstream>
#include <iterator>

#include "hook/hook_message.hpp"
#include "hook/hook_signal.hpp"
#include "hook/transcript_title.hpp"
#include "json/utf8.hpp"
#include "lib/hook_port_file.hpp"
#include "platform/loopback_socket.hpp"
#include "platform/path_text.hpp"
#include "platform/standard_input.hpp"

namespace tovri {

namespace {

constexpr std::chrono::milliseconds CONNECT_TIMEOUT{400};
constexpr std::chrono::milliseconds SEND_TIMEOUT{400};

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

nlohmann::json hook_payload(std::string_view input) {
  if (!is_valid_utf8(input)) return nullptr;
  auto value = nlohmann::json::parse(input, nullptr, false);
  return value.is_discarded() ? nlohmann::json(nullptr) : value;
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
  auto text = read_utf8_file(port_file);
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
