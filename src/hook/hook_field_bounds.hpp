#pragma once
// Each field of a hook message has a bound, so that a huge title, error type or session id
// still gives a message well within what the listener reads (64 KiB), escapes included.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovri {

// Far more than a bubble's caption shows (its title is cut to 18 characters).
inline constexpr std::size_t MAX_SHOWN_POINTS = 200;
// Sessions are ids or working folders; a longer one becomes its start and a digest of it all.
inline constexpr std::size_t MAX_SESSION_BYTES = 256;
inline constexpr std::size_t MAX_AGENT_BYTES = 64;

// Texts of at most MAX_SHOWN_POINTS code points stay as they are; a longer one loses its
// leading white space and is cut to the limit, "…" last.
std::string bounded_shown_text(std::string_view text);

// A session of at most MAX_SESSION_BYTES stays; a longer one becomes its first 64 bytes (whole
// characters), '#' and 16 hexadecimal digits of a 64-bit FNV-1a digest of the whole, so long
// sessions stay apart.
std::string bounded_session(std::string_view session);

// The first `max_bytes` bytes, shortened to end on a whole UTF-8 character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace tovri
