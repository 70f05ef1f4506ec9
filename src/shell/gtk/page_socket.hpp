#pragma once
// One end of a page socket: a socket pair between the GTK module and its web-process extension
// that carries the host's scripts into a page and the page's posts out, one frame each. WebKit's
// messages pass through a thread of their own on each side before the loop hears them; the
// socket wakes the other side's loop alone. Used on the loop thread only, in either process.
#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/page_socket_frames.hpp"

namespace tovri::gtk {

class PageSocket {
 public:
  using OnText = std::function<void(const std::string& text)>;

  // Takes `fd` (made non-blocking here). Nothing is read until `start_reading`.
  explicit PageSocket(int fd);
  ~PageSocket();
  PageSocket(const PageSocket&) = delete;
  PageSocket& operator=(const PageSocket&) = delete;

  // Each whole frame read goes to `on_text` in its order. The socket may be destroyed from
  // inside `on_text`; what was read after that frame is dropped with it.
  void start_reading(OnText on_text);
  // Sends at once what the socket takes; the rest waits, in order, until it takes more. False
  // once the other end is gone (or the socket failed): nothing is sent any more.
  bool send(std::string_view text);
  bool open() const { return fd_ >= 0; }

 private:
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer data);
  static gboolean on_writable(gint fd, GIOCondition condition, gpointer data);
  void flush();
  void fail();

  int fd_;
  OnText on_text_;
  PageFrameReader reader_;
  std::string waiting_;           // frames the socket has not taken yet
  std::size_t waiting_sent_ = 0;  // of `waiting_`, what went already
  guint read_watch_ = 0;
  guint write_watch_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A connected pair of stream sockets, each closed on exec; false when none could be made.
bool make_page_socket_pair(int (&fds)[2]);

}  // namespace tovri::gtk
