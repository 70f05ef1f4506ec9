#pragma once
// Whose is the program listening on a loopback port: a relay hands the hook token and project
// names only to a listener of its own user, never to whoever took a stale port.
#include <cstdint>
#include <string_view>

namespace tovri {

// Every listener that takes connections to 127.0.0.1 on the port belongs to the running user,
// and there is at least one. False when that cannot be learned.
bool loopback_listener_is_ours(std::uint16_t port);

// The same decision from the text of Linux's /proc/net/tcp and /proc/net/tcp6: the LISTEN rows
// on the port bound to 127.0.0.1, 0.0.0.0, :: or their IPv4-mapped forms, and their uid column.
bool proc_listeners_owned_by(std::string_view tcp, std::string_view tcp6, std::uint16_t port,
                             std::uint32_t uid);

}  // namespace tovri
