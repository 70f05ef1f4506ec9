#include "host/hook_listener.hpp"

#include <chrono>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include "hook/bounded_json.hpp"
#include "hook/hook_port_file.hpp"
#include "platform/environment.hpp"
#include "platform/private_files.hpp"
#include "platform/random.hpp"
#include "platform/remove_at_exit.hpp"
#include "text/utf8.hpp"

namespace tovri {

namespace {

constexpr std::chrono::milliseconds ACCEPT_PAUSE{20};

// Takes as long for a near miss as for a far one, so the token cannot be guessed byte by byte.
bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string make_hook_token() { return random_token(1); }

HookRead read_hook_line(Socket& connection, std::string& line) {
  char buf[8192];
  for (;;) {
    const long n = receive_some(connection, buf, sizeof buf);
    if (n == RECEIVE_NOTHING_YET) return HookRead::waiting;
    if (n < 0) return HookRead::failed;
    if (n == 0 || add_hook_bytes(line, std::string_view(buf, static_cast<std::size_t>(n))))
      return HookRead::complete;
  }
}

bool handle_hook_line(std::string_view line, std::string_view token, const EventSink& app,
                      AgentBatch* batch) {
  if (!is_valid_utf8(line)) return false;
  // A hook message is a flat object; anything deeper is refused before it is built, so neither
  // this thread nor the shell ever copies a deep value.
  constexpr std::size_t MAX_DEPTH = 8;
  auto parsed = parse_bounded_json(line, MAX_DEPTH);
  if (!parsed || !parsed->is_object()) return false;
  nlohmann::json& message = *parsed;
  auto it = message.find("token");
  if (it == message.end() || !it->is_string() ||
      !same_token(it->get_ref<const std::string&>(), token))
    return false;
  message.erase(it);
  if (message.contains("debug")) {
    if (!env_var("TOVRI_DEBUG_DIR")) return false;
    (void)emit_json_to_pet(app, "debug", message);
  } else if (batch != nullptr) {
    batch->add(std::move(message), HookClock::now());
  } else {
    // Without a pet window there is nobody to tell.
    (void)emit_json_to_pet(app, "agent", message);
  }
  return true;
}

void raise_due_agents(AgentBatch& batch, HookClock::time_point now, const EventSink& app) {
  for (const auto& message : batch.take(now)) (void)emit_json_to_pet(app, "agent", message);
}

void serve_hook_connections(Socket listener, std::string token, EventSink app,
                            std::chrono::milliseconds agents_every) {
  set_nonblocking(listener);
  HookConnectionTable table;
  AgentBatch batch(agents_every);
  std::map<std::intptr_t, Socket> sockets;
  std::vector<SocketWait> waits;
  std::vector<std::intptr_t> ready;
  auto listen_again = HookClock::time_point::min();

  // Reads what has come; a whole line closes the connection and is handled, a failed read
  // drops it.
  auto serve = [&](std::intptr_t handle) {
    HookConnection* entry = table.find(handle);
    if (entry == nullptr) return;
    const HookRead read = read_hook_line(sockets.at(handle), entry->line);
    if (read == HookRead::waiting) return;
    std::string line = std::move(entry->line);
    table.remove(handle);
    sockets.erase(handle);
    if (read == HookRead::failed) return;
    try {
      handle_hook_line(line, token, app, &batch);
      raise_due_agents(batch, HookClock::now(), app);
    } catch (...) {
      // A message that cannot be handled is dropped like any other bad one.
    }
  };

  for (;;) {
    auto now = HookClock::now();
    for (auto handle : table.take_expired(now)) sockets.erase(handle);
    try {
      raise_due_agents(batch, now, app);
    } catch (...) {
      // Dropped like a message that cannot be handled.
    }

    // Without room, new connections wait in the listener's queue with their bytes.
    const bool listening = now >= listen_again && table.has_room(now);
    waits.clear();
    if (listening) waits.push_back({&listener});
    for (const auto& c : table.open()) waits.push_back({&sockets.at(c.handle)});
    auto limit = table.wait_limit(now);
    if (now < listen_again) {
      auto pause = std::chrono::ceil<std::chrono::milliseconds>(listen_again - now);
      if (!limit || pause < *limit) limit = pause;
    }
    if (auto due = batch.due()) {
      auto pause = *due <= now ? std::chrono::milliseconds(0)
                               : std::chrono::ceil<std::chrono::milliseconds>(*due - now);
      if (!limit || pause < *limit) limit = pause;
    }
    if (!wait_readable(waits, limit)) {
      // The wait itself failed: try again after a pause rather than spin.
      std::this_thread::sleep_for(ACCEPT_PAUSE);
      continue;
    }

    ready.clear();
    for (std::size_t i = listening ? 1 : 0; i < waits.size(); ++i) {
      if (waits[i].ready) ready.push_back(waits[i].socket->handle());
    }
    for (auto handle : ready) serve(handle);

    if (!listening || !waits[0].ready) continue;
    // Each connection's deadline starts as it is taken: one stamp for a long batch cut short the
    // time of those that connected while the batch was being accepted.
    for (bool first = true;; first = false) {
      now = HookClock::now();
      if (!table.has_room(now)) break;
      auto connection = accept_connection(listener);
      if (!connection) {
        // Ready but nothing to take (out of descriptors, say): pause instead of spinning.
        if (first) listen_again = now + ACCEPT_PAUSE;
        break;
      }
      if (!set_nonblocking(*connection)) continue;
      const std::intptr_t handle = connection->handle();
      if (auto dropped = table.admit(handle, now)) sockets.erase(*dropped);
      sockets.emplace(handle, std::move(*connection));
      // A relay has usually sent its message by the time it is accepted.
      serve(handle);
    }
  }
}

bool start_hook_listener(const EventSink& app, const std::filesystem::path& port_file,
                         std::chrono::milliseconds agents_every) {
  // As long a queue as the system allows, so a flood of peers does not shut out the relays.
  auto listener = listen_loopback(max_listen_backlog());
  if (!listener) return false;
  auto port = local_port(*listener);
  if (!port) return false;
  std::string token = make_hook_token();
  create_private_dir(port_file.parent_path());
  const std::string text = hook_port_text(*port, token);
  if (!write_private_file(port_file, text)) return false;
  // Left behind, the file would send the relays' messages to whoever takes the port next.
  remove_file_at_exit(port_file, text);
  // Outlives every caller: the server runs until the process ends. A thread that cannot be
  // started throws, which stops the program.
  std::thread(serve_hook_connections, std::move(*listener), std::move(token), app, agents_every)
      .detach();
  return true;
}

bool start_hook_listener(const EventSink& app) {
  return start_hook_listener(app, hook_port_path());
}

}  // namespace tovri
