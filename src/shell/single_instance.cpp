#include "shell/single_instance.hpp"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/environment.hpp"
#include "platform/local_socket.hpp"
#include "platform/private_files.hpp"
#include "text/line_bytes.hpp"

namespace tovri {

struct SingleInstance {
  Socket socket;
  std::filesystem::path path;
  std::atomic<bool> stopped{false};
};

namespace {

constexpr std::chrono::milliseconds HAND_OVER_TIMEOUT{10000};
constexpr int PENDING_STARTS = 8;

// Reads up to and including the first line feed, within the time left; nothing when `limit`
// bytes come without one.
std::optional<std::string> read_line(Socket& s, std::chrono::milliseconds timeout,
                                     std::size_t limit) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::vector<SocketWait> waits{{&s}};
    if (!wait_readable(waits, left)) return std::nullopt;
    if (!waits[0].ready) continue;
    const long n = receive_some(s, buffer, sizeof buffer);
    if (n == RECEIVE_NOTHING_YET) continue;
    if (n <= 0) return std::nullopt;
    if (add_line_bytes(line, std::string_view(buffer, static_cast<std::size_t>(n)), limit)) {
      if (line.back() != '\n') return std::nullopt;
      return line;
    }
  }
}

void answer_start(Socket& client, const std::function<void(SecondStart)>& on_start) {
  // The peer runs as our own user: another one must not hand us its start.
  if (!peer_is_same_user(client)) return;
  auto line = read_line(client, HAND_OVER_TIMEOUT, SECOND_START_MESSAGE_MAX);
  if (!line) return;
  auto start = parse_second_start_message(*line);
  if (!start) return;
  send_all(client, "ok\n");
  on_start(std::move(*start));
}

std::filesystem::path lock_path_of(const std::filesystem::path& socket) {
  std::filesystem::path lock = socket;
  lock += ".lock";
  return lock;
}

}  // namespace

std::filesystem::path single_instance_socket_path(const std::string& identifier,
                                                  const std::filesystem::path& data_dir) {
  // A shared runtime folder (1777, say) would let another user answer at our socket's name.
  if (auto runtime = env_var("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    if (folder_is_ours_alone(*runtime))
      return std::filesystem::path(*runtime) / (identifier + ".sock");
  }
  return data_dir / "instance.sock";
}

SingleInstanceClaim claim_single_instance(const std::filesystem::path& socket,
                                          const SecondStart& start) {
  SingleInstanceClaim claim;
  if (!local_socket_path_fits(socket)) return claim;
  if (!create_private_dir(socket.parent_path())) return claim;

  std::optional<Socket> running;
  {
    // Two starts at once: the lock lets one of them decide at a time.
    const FileLock lock = lock_file(lock_path_of(socket));
    running = connect_local_socket(socket);
    if (!running) {
      // Nobody listens: a socket file left there belongs to an instance that is gone.
      if (auto listening = listen_local_socket(socket, PENDING_STARTS)) {
        auto listener = std::make_shared<SingleInstance>();
        listener->socket = std::move(*listening);
        listener->path = socket;
        claim.listener = listener;
      }
      return claim;
    }
  }
  // Someone else holds the name: tell it nothing, leave its socket, run unguarded.
  if (!peer_is_same_user(*running)) return claim;
  if (send_all(*running, second_start_message(start))) read_line(*running, HAND_OVER_TIMEOUT, 16);
  claim.handed_over = true;
  return claim;
}

void serve_second_starts(const std::shared_ptr<SingleInstance>& listener,
                         std::function<void(SecondStart)> on_start) {
  if (!listener) return;
  std::thread([listener, on_start = std::move(on_start)] {
    while (!listener->stopped.load()) {
      auto client = accept_local_socket(listener->socket);
      if (!client) return;
      answer_start(*client, on_start);
    }
  }).detach();
}

void release_single_instance(const std::shared_ptr<SingleInstance>& listener) {
  if (!listener || listener->stopped.exchange(true)) return;
  std::error_code ec;
  // Under the lock, so a start deciding at that moment sees either both or neither.
  const auto lock_path = lock_path_of(listener->path);
  const FileLock lock = lock_file(lock_path);
  std::filesystem::remove(listener->path, ec);
  if (lock.held()) std::filesystem::remove(lock_path, ec);
  shut_down_socket(listener->socket);
}

}  // namespace tovri
