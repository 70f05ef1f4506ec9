#pragma once
// The agent's payload, read from standard input in a bounded time. Agents close their end once the
// payload is written; one that keeps it open must not hold the relay, nor the agent waiting for
// its hook, for ever.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/standard_input.hpp"

namespace tovri {

// No byte for this long ends the reading...
inline constexpr std::chrono::milliseconds HOOK_INPUT_QUIET{400};
// ...and however the bytes trickle in, reading takes no longer than this.
inline constexpr std::chrono::milliseconds HOOK_INPUT_TIME{2000};

// Finds where the first JSON value of a text ends, fed piece by piece, when that value is an
// object, an array or a string: only the brackets and strings are followed, so a text that is no
// JSON ends wherever its brackets close. A number or a literal could go on in the next piece, so
// it never ends here.
class JsonValueEnd {
 public:
  // Just after the value's last byte, counted over all the bytes fed so far, once it has ended.
  std::optional<std::size_t> feed(std::string_view bytes);

 private:
  std::size_t fed_ = 0;
  std::size_t depth_ = 0;
  bool started_ = false;
  bool scalar_ = false;
  bool in_string_ = false;
  bool escaped_ = false;
  std::optional<std::size_t> end_;
};

using InputReader =
    std::function<InputPiece(char* out, std::size_t count, std::chrono::milliseconds wait)>;

// The input's bytes up to its end, at most `limit` of them; a complete object, array or string
// is enough (what follows it is left unread), and the reading stops after HOOK_INPUT_QUIET
// without a byte or HOOK_INPUT_TIME in all, keeping what came.
std::string read_hook_input(std::size_t limit, const InputReader& read = read_standard_input_some);

}  // namespace tovri
