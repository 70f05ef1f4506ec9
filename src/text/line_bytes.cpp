/*
 * Appends one received chunk to a growing line, stopping at the chunk's first line feed or at a
 * byte limit.
 */
#include "text/line_bytes.hpp"

#include <algorithm>

namespace tovri {

bool add_line_bytes(std::string& line, std::string_view bytes, std::size_t max_bytes) {
  if (auto nl = bytes.find('\n'); nl != std::string_view::npos) bytes = bytes.substr(0, nl + 1);
  const bool ended = !bytes.empty() && bytes.back() == '\n';
  // With a limit of 10 and a line of 8, room is 2, so "abc\n" adds only "ab" and reports the line
  // whole.
  const std::size_t room = max_bytes - std::min(line.size(), max_bytes);
  if (bytes.size() >= room) {
    line.append(bytes.substr(0, room));
    return true;
  }
  line.append(bytes);
  return ended;
}

}  // namespace tovri
