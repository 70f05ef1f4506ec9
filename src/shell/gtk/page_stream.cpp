// The page's event stream: events and answers reach the page as lines of one response that never
// ends, written into a socket whose other end WebKit reads, rather than as scripts evaluated one
// by one (each of which the web process compiles and answers).
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "shell/gtk/gtk_shell.hpp"

namespace tovri::gtk {

namespace {

// Writes what it can of the backlog; false when the page's end is gone.
bool flush(PageStream& s) {
  while (!s.backlog.empty()) {
    const ssize_t n = send(s.fd, s.backlog.data(), s.backlog.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    s.backlog.erase(0, static_cast<std::size_t>(n));
  }
  return true;
}

gboolean on_writable(gint, GIOCondition, gpointer data) {
  auto& w = *static_cast<WebWindow*>(data);
  if (!flush(w.stream)) {
    w.stream.watch = 0;  // removed by the return value
    close_page_stream(w, true);
    return G_SOURCE_REMOVE;
  }
  if (!w.stream.backlog.empty()) return G_SOURCE_CONTINUE;
  w.stream.watch = 0;
  return G_SOURCE_REMOVE;
}

void refuse(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_EXISTS, "the event stream is open");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

void open_page_stream(WebWindow& w, WebKitURISchemeRequest* request) {
  // The bridge asks first thing, before any page script runs: a later request (a page script, a
  // frame) would take the page's events from it.
  if (w.stream.taken) return refuse(request);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return refuse(request);
  shutdown(fds[0], SHUT_WR);
  shutdown(fds[1], SHUT_RD);
  w.stream.fd = fds[1];
  w.stream.taken = true;
  GInputStream* input = g_unix_input_stream_new(fds[0], TRUE);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(input, -1);
  webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(input);
}

bool send_on_page_stream(WebWindow& w, std::string_view line) {
  PageStream& s = w.stream;
  if (s.fd < 0) return false;
  const bool queued = !s.backlog.empty();
  s.backlog.append(line);
  s.backlog += '\n';
  s.sent += 1;
  if (queued) return true;  // behind what waits for room: kept in order
  if (!flush(s)) {
    // The page's end is gone (the page is going): the line goes the other way.
    close_page_stream(w, true);
    return false;
  }
  if (!s.backlog.empty()) s.watch = g_unix_fd_add(s.fd, G_IO_OUT, on_writable, &w);
  return true;
}

std::string after_page_stream(const WebWindow& w, const char* script) {
  // An evaluated script reaches the page before lines still in the socket: it waits for them
  // in a function of its own (a script that is an expression or statements runs the same).
  if (w.stream.fd < 0 || w.stream.sent == 0) return script;
  return "(window.__TOVRI__&&window.__TOVRI__.__after||((n,f)=>f()))(" +
         std::to_string(w.stream.sent) + ",()=>{" + script + "\n})";
}

void close_page_stream(WebWindow& w, bool taken) {
  PageStream& s = w.stream;
  if (s.watch != 0) g_source_remove(s.watch);
  if (s.fd >= 0) close(s.fd);
  s = PageStream{};
  s.taken = taken;
}

}  // namespace tovri::gtk
