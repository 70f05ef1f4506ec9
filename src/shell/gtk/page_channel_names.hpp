#pragma once
// The messages between the GTK module and its web-process extension (web_extension/).

namespace tovri::gtk {

// View to page: a script (a string) to run in the page's main frame, answered by nothing.
inline constexpr const char* PAGE_SCRIPT_MESSAGE = "tovri:script";
// Page to view: a post of the page bridge (a string), as to the script message handler.
inline constexpr const char* PAGE_POST_MESSAGE = "tovri:post";
// The post function's name on the page's window until the bridge takes it.
inline constexpr const char* PAGE_POST_FUNCTION = "__TOVRI_POST__";
// Page to view, once a page is made: the extension is there to run scripts.
inline constexpr const char* PAGE_CHANNEL_READY_MESSAGE = "tovri:channel-ready";
// View to page, after the channel is ready: one end of a page socket (page_socket.hpp), the
// message's only file descriptor. Until both sides have switched, WebKit's messages still carry
// everything, so nothing sent before the switch is overtaken by what the socket carries after it.
inline constexpr const char* PAGE_SOCKET_MESSAGE = "tovri:socket";
// Page to view, on the socket's arrival: the page's later posts go through the socket.
inline constexpr const char* PAGE_SOCKET_TAKEN_MESSAGE = "tovri:socket-taken";
// View to page, on that answer: the host's later scripts go through the socket.
inline constexpr const char* PAGE_SOCKET_START_MESSAGE = "tovri:socket-start";
// The extension's folder beside the GTK module (WebKit loads every library in it).
inline constexpr const char* PAGE_CHANNEL_FOLDER = "tovri-web-extension";

}  // namespace tovri::gtk
