#include "shell/gtk/page_socket.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace tovri::gtk {

namespace {

constexpr std::size_t READ_BLOCK = 64 * 1024;

// Bytes the socket took now (0 when it takes none now), or -1 once it failed.
ssize_t send_some(int fd, const char* head, std::size_t head_size, const char* body,
                  std::size_t body_size) {
  iovec parts[2] = {{const_cast<char*>(head), head_size}, {const_cast<char*>(body), body_size}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = body_size > 0 ? 2 : 1;
  for (;;) {
    // MSG_NOSIGNAL: a peer that is gone is an error here, not a signal that ends the process.
    const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent >= 0) return sent;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

}  // namespace

bool make_page_socket_pair(int (&fds)[2]) {
  return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0;
}

PageSocket::PageSocket(int fd) : fd_(fd) {
  if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

PageSocket::~PageSocket() {
  *alive_ = false;
  if (read_watch_ != 0) g_source_remove(read_watch_);
  if (write_watch_ != 0) g_source_remove(write_watch_);
  if (fd_ >= 0) close(fd_);
}

void PageSocket::start_reading(OnText on_text) {
  on_text_ = std::move(on_text);
  if (fd_ < 0 || read_watch_ != 0) return;
  read_watch_ = g_unix_fd_add(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                              on_readable, this);
}

bool PageSocket::send(std::string_view text) {
  if (fd_ < 0) return false;
  // Behind frames still waiting, so that the order holds.
  if (!waiting_.empty()) return append_page_frame(waiting_, text);
  char head[PAGE_FRAME_HEADER];
  if (!page_frame_header(text.size(), head)) return false;
  const ssize_t sent = send_some(fd_, head, sizeof head, text.data(), text.size());
  if (sent < 0) {
    fail();
    return false;
  }
  const auto taken = static_cast<std::size_t>(sent);
  if (taken == sizeof head + text.size()) return true;
  // The rest waits for the socket to take more.
  if (taken < sizeof head) waiting_.append(head + taken, sizeof head - taken);
  waiting_.append(text.substr(taken > sizeof head ? taken - sizeof head : 0));
  write_watch_ = g_unix_fd_add(fd_, static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR),
                               on_writable, this);
  return true;
}

void PageSocket::flush() {
  while (waiting_sent_ < waiting_.size()) {
    const ssize_t sent = send_some(fd_, waiting_.data() + waiting_sent_,
                                   waiting_.size() - waiting_sent_, nullptr, 0);
    if (sent < 0) {
      fail();
      return;
    }
    if (sent == 0) {
      // A page that stays busy while more comes must not keep what it took already.
      if (waiting_sent_ >= waiting_.size() / 2) {
        waiting_.erase(0, waiting_sent_);
        waiting_sent_ = 0;
      }
      return;
    }
    waiting_sent_ += static_cast<std::size_t>(sent);
  }
  waiting_.clear();
  waiting_sent_ = 0;
}

void PageSocket::fail() {
  if (read_watch_ != 0) g_source_remove(read_watch_);
  if (write_watch_ != 0) g_source_remove(write_watch_);
  read_watch_ = write_watch_ = 0;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  waiting_.clear();
  waiting_sent_ = 0;
}

gboolean PageSocket::on_writable(gint, GIOCondition, gpointer data) {
  auto& self = *static_cast<PageSocket*>(data);
  self.flush();
  if (self.fd_ < 0) return G_SOURCE_REMOVE;  // fail() removed the watch already
  if (!self.waiting_.empty()) return G_SOURCE_CONTINUE;
  self.write_watch_ = 0;
  return G_SOURCE_REMOVE;
}

gboolean PageSocket::on_readable(gint fd, GIOCondition, gpointer data) {
  auto& self = *static_cast<PageSocket*>(data);
  char block[READ_BLOCK];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got > 0) {
      self.reader_.add(block, static_cast<std::size_t>(got));
      if (static_cast<std::size_t>(got) < sizeof block) break;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The other end is gone: hand out what came whole, then stop.
    const std::shared_ptr<bool> alive = self.alive_;
    while (auto text = self.reader_.next()) {
      self.on_text_(*text);
      if (!*alive) return G_SOURCE_REMOVE;
    }
    self.fail();
    return G_SOURCE_REMOVE;  // fail() removed the watch already
  }
  const std::shared_ptr<bool> alive = self.alive_;
  while (auto text = self.reader_.next()) {
    self.on_text_(*text);
    if (!*alive) return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace tovri::gtk
