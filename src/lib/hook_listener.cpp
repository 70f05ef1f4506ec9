#include "lib/hook_listener.hpp"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "hook/bounded_json.hpp"
#include "json/utf8.hpp"
#include "lib/hook_port_file.hpp"
#include "platform/environment.hpp"
#include "platform/private_files.hpp"
#include "platform/random.hpp"

namespace tovri {

namespace {

constexpr std::chrono::milliseconds RECEIVE_TIMEOUT{1000};
constexpr int BACKLOG = 128;

// Takes as long for a near miss as for a far one, so the token cannot be guessed byte by byte.
bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string make_hook_token() {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(random_u64()));
  return std::string(buf, 16);
}

bool read_hook_line(Socket& connection, std::string& line) {
  line.clear();
  char buf[8192];
  while (line.size() < MAX_HOOK_LINE_BYTES) {
    const std::size_t want = std::min(sizeof buf, MAX_HOOK_LINE_BYTES - line.size());
    long n = receive_some(connection, buf, want);
    if (n < 0) return false;
    if (n == 0) return true;
    std::string_view got(buf, static_cast<std::size_t>(n));
    if (auto nl = got.find('\n'); nl != std::string_view::npos) {
      line.append(got.substr(0, nl + 1));
      return true;
    }
    line.append(got);
  }
  return true;
}

bool handle_hook_line(std::string_view line, std::string_view token, const EventSink& app) {
  if (!is_valid_utf8(line)) return false;
  // A hook message is a flat object; anything deeper is refused before it is built, so neither
  // this thread nor the shell ever copies a deep value.
  constexpr std::size_t max_depth = 8;
  auto parsed = parse_bounded_json(line, max_depth);
  if (!parsed || !parsed->is_object()) return false;
  nlohmann::json& message = *parsed;
  auto it = message.find("token");
  if (it == message.end() || !it->is_string() || !same_token(it->get_ref<const std::string&>(), token))
    return false;
  message.erase(it);
  if (message.contains("debug")) {
    if (!env_var("TOVRI_DEBUG_DIR")) return false;
    emit_json_to_pet(app, "debug", message);
  } else {
    emit_json_to_pet(app, "agent", message);
  }
  return true;
}

void serve_hook_connections(Socket listener, std::string token, EventSink app) {
  std::string line;
  for (;;) {
    auto connection = accept_connection(listener);
    if (!connection) continue;
    set_receive_timeout(*connection, RECEIVE_TIMEOUT);
    const bool read = read_hook_line(*connection, line);
    connection->close();
    if (!read) continue;
    try {
      handle_hook_line(line, token, app);
    } catch (...) {
      // A message that cannot be handled is dropped like any other bad one.
    }
  }
}

bool start_hook_listener(const EventSink& app, const std::filesystem::path& port_file) {
  auto listener = listen_loopback(BACKLOG);
  if (!listener) return false;
  auto port = local_port(*listener);
  if (!port) return false;
  std::string token = make_hook_token();
  create_private_dir(port_file.parent_path());
  if (!write_private_file(port_file, hook_port_text(*port, token))) return false;
  // Outlives every caller: the server runs until the process ends. A thread that cannot be
  // started throws, which stops the program.
  std::thread(serve_hook_connections, std::move(*listener), std::move(token), app).detach();
  return true;
}

bool start_hook_listener(const EventSink& app) { return start_hook_listener(app, hook_port_path()); }

}  // namespace tovri
