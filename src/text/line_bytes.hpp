#pragma once
// Lines that come in pieces, from a socket say, with a bound on how long one may grow.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovri {

// Adds received bytes to a line; true once it is whole: up to and including its first line feed
// (later bytes are dropped), or cut at `max_bytes`.
bool add_line_bytes(std::string& line, std::string_view bytes, std::size_t max_bytes);

}  // namespace tovri
