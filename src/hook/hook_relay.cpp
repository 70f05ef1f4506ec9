#include "hook/hook_relay.hpp"

#include <chrono>
#include <utility>

#include "hook/bounded_json.hpp"
#include "hook/hook_input.hpp"
#include "hook/hook_message.hpp"
#include "hook/hook_port_file.hpp"
#include "hook/hook_signal.hpp"
#include "hook/remembered_title.hpp"
#include "hook/title_memo.hpp"
#include "hook/transcript_title.hpp"
#include "platform/listener_owner.hpp"
#include "platform/loopback_socket.hpp"
#include "platform/path_text.hpp"
#include "platform/regular_file.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tovri {

namespace {

constexpr std::chrono::milliseconds CONNECT_TIMEOUT{400};
constexpr std::chrono::milliseconds SEND_TIMEOUT{400};

// The pet writes one short line; anything much larger is not its file.
constexpr std::size_t MAX_HOOK_PORT_FILE_BYTES = 256;

// The pet writes the file itself, so a pipe, a device, a link or a file another user owns or may
// write there is someone else's.
std::optional<std::string> read_hook_port_text(const std::filesystem::path& path) {
  auto text = read_regular_file(path, MAX_HOOK_PORT_FILE_BYTES, Links::refuse, Ownership::own);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return text;
}

// An open connection to the running pet and the token its hook-port file gave.
struct PetConnection {
  Socket socket;
  std::string token;
};

std::optional<PetConnection> connect_to_pet(const std::filesystem::path& port_file) {
  auto text = read_hook_port_text(port_file);
  if (!text) return std::nullopt;
  auto hook_port = parse_hook_port(*text);
  if (!hook_port) return std::nullopt;
  auto connection = connect_loopback(hook_port->port, CONNECT_TIMEOUT);
  if (!connection) return std::nullopt;
  // Asked once connected, while the listener that took us holds the port: a pet killed without
  // removing its file leaves the port to whoever binds it next.
  if (!loopback_listener_is_ours(hook_port->port)) return std::nullopt;
  return PetConnection{std::move(*connection), std::move(hook_port->token)};
}

void send_hook_message(PetConnection& pet, nlohmann::json message) {
  message["token"] = pet.token;
  auto line = hook_message_line(message);
  if (!line) return;
  set_send_timeout(pet.socket, SEND_TIMEOUT);
  send_all(pet.socket, *line);
}

// Only a bubble shows the title: the thinking dots and their end do not, so those relays need
// not read the transcript.
bool shows_caption(const PetSignal& signal) {
  return signal.signal != "start" && signal.signal != "stopped";
}

}  // namespace

nlohmann::json hook_payload(std::string_view input) {
  if (!is_valid_utf8(input)) return nullptr;
  auto value = parse_bounded_json(input, MAX_PAYLOAD_DEPTH);
  if (!value) return nullptr;
  return std::move(*value);
}

std::optional<std::string> hook_title(std::string_view agent, const nlohmann::json& payload,
                                      const std::filesystem::path& memo_file) {
  if (agent != "claude") return std::nullopt;
  if (!memo_file.empty()) return remembered_title(payload, memo_file, true);
  // Current Claude Code sends a conversation's custom title itself.
  if (const auto* named = string_member(payload, "session_title");
      named != nullptr && !is_blank(*named))
    return *named;
  const auto* transcript = string_member(payload, "transcript_path");
  if (transcript == nullptr) return std::nullopt;
  return transcript_title(path_from_utf8(*transcript));
}

std::optional<nlohmann::json> hook_message_for(std::string_view agent, std::string_view event,
                                               const nlohmann::json& payload) {
  auto signal = hook_signal(event, payload);
  if (!signal) return std::nullopt;
  const auto title = shows_caption(*signal) ? hook_title(agent, payload) : std::nullopt;
  return build_hook_message(agent, *signal, payload, title);
}

void relay_hook_event(std::string_view agent, std::string_view event, std::string_view input,
                      const std::filesystem::path& port_file) {
  const auto payload = hook_payload(input);
  auto signal = hook_signal(event, payload);
  if (!signal) return;
  // The transcript can be large: it is only read once a pet has taken the connection.
  auto pet = connect_to_pet(port_file);
  if (!pet) return;
  // Claude Code sends a conversation's title only with some events: the memo keeps it for the
  // others, so even the relays that show no caption bring it up to date.
  const auto title = agent == "claude" ? remembered_title(payload, title_memo_beside(port_file),
                                                          shows_caption(*signal))
                                       : std::nullopt;
  send_hook_message(*pet, build_hook_message(agent, *signal, payload, title));
}

void run_hook_relay(std::string_view agent, std::string_view event) {
  try {
    const std::string input = read_hook_input(MAX_HOOK_INPUT_BYTES);
    relay_hook_event(agent, event, input, hook_port_path());
  } catch (...) {
    // The agent waits for us: whatever went wrong, end quietly.
  }
}

}  // namespace tovri
