#pragma once
// What a second start of the program hands to the running one: its arguments and working folder,
// as one line of JSON over the single-instance socket.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovri {

struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
};

// The longest message a running instance reads; longer ones are dropped.
inline constexpr std::size_t SECOND_START_MESSAGE_MAX = 1 << 20;

// One line: compact JSON ended by a line feed.
std::string second_start_message(const SecondStart& start);

// The message's content; nothing when it is not one (bad JSON, wrong types, no line feed).
std::optional<SecondStart> parse_second_start_message(std::string_view line);

}  // namespace tovri
