#include "platform/standard_input.hpp"

#include <unistd.h>

#include <cerrno>

namespace tovri {

std::string read_standard_input(std::size_t limit) {
  std::string data;
  char buf[65536];
  while (data.size() < limit) {
    const std::size_t want = std::min(sizeof buf, limit - data.size());
    ssize_t n = ::read(STDIN_FILENO, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

}  // namespace tovri
