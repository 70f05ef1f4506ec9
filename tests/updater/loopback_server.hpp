/*
 * Serves canned HTTP replies on a loopback port the kernel picks. The constructor binds, listens
 * and starts one thread running serve. route fills a path-to-Route map under a mutex, and url
 * builds the addresses that tests hand to the updater. Clients are taken one at a time: each
 * request is read up to the end of its head, matched by path, answered and closed. The destructor
 * sets the stop flag, which the poll loop, a stalled route and a trickling send all check, then
 * joins the thread before closing the socket.
 */
#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for the updater's tests: each path answers a status and a
// body, or stops partway through the body.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tovri::test {

struct Route {
  int status = 200;
  std::string body;
  std::size_t cut_after = std::string::npos;  // close the connection after this many body bytes
  bool stall = false;                         // answer nothing until the server stops
  int trickle_ms = 0;                         // the body a byte at a time, this far apart
};

class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0 here, so the kernel chooses a free one; getsockname below reads it back
    // into port_.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // Set before join: serve sees it within the 50 ms poll timeout, and stalled or trickling
    // replies check it too, so join returns.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  void route(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    // Setting a path again replaces its route. The lock is needed because routes may be added
    // while serve is reading them.
    routes_[path] = std::move(route);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      // The path is the second space-separated word of the request line, so "GET /latest.json
      // HTTP/1.0" gives "/latest.json".
      const auto start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      // Any path with no route answers 404.
      Route found{404, "not here"};
      {
        std::lock_guard lock(mutex_);
        if (auto it = routes_.find(path); it != routes_.end()) found = it->second;
      }
      if (found.stall) {
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(client);
        continue;
      }
      // Content-Length is always the full body size, even when cut_after shortens what is sent, so
      // the client sees a body that ends early.
      std::string reply = "HTTP/1.0 " + std::to_string(found.status) +
                          " X\r\nContent-Length: " + std::to_string(found.body.size()) +
                          "\r\nConnection: close\r\n\r\n";
      const std::size_t head = reply.size();
      reply += found.body.substr(0, found.cut_after);
      std::size_t sent = 0;
      while (sent < reply.size() && !stop_) {
        std::size_t chunk = reply.size() - sent;
        // With trickle_ms set, the whole head goes out first, then each body byte after a pause of
        // trickle_ms.
        if (found.trickle_ms > 0 && sent < head) {
          chunk = head - sent;
        } else if (found.trickle_ms > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(found.trickle_ms));
          chunk = 1;
        }
        const ssize_t n = ::send(client, reply.data() + sent, chunk, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::thread thread_;
};

}  // namespace tovri::test
