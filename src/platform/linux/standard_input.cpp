#include "platform/standard_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tovri {

InputPiece read_standard_input_some(char* out, std::size_t count, std::chrono::milliseconds wait) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + wait;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
    const int ready = ::poll(&in, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (in.revents & POLLNVAL) != 0) return {0, true};
    if (ready == 0) return {0, false};
    // Readable, or hung up with what is left in the pipe still to be read.
    const ssize_t n = ::read(STDIN_FILENO, out, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return {0, false};  // a non-blocking input another woke first
    if (n <= 0) return {0, true};
    return {static_cast<std::size_t>(n), false};
  }
}

}  // namespace tovri
