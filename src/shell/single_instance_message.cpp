/*
 * Turns a SecondStart into one line of compact JSON, {"args": [...], "cwd": "..."} ended by a line
 * feed, and turns such a line back into a SecondStart. The parser applies the same
 * SECOND_START_MESSAGE_MAX limit and final line feed that the socket reader uses, so a message the
 * sender builds within the limit parses.
 */
#include "shell/single_instance_message.hpp"

#include <nlohmann/json.hpp>

namespace tovri {

std::string second_start_message(const SecondStart& start) {
  // The JSON dump escapes any line feed inside a string, so the only raw line feed is the final
  // one that ends the message.
  nlohmann::json message{{"args", start.args}, {"cwd", start.cwd}};
  // Arguments need not be UTF-8; they pass with the bad bytes replaced.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<SecondStart> parse_second_start_message(std::string_view line) {
  if (line.empty() || line.back() != '\n' || line.size() > SECOND_START_MESSAGE_MAX) {
    return std::nullopt;
  }
  line.remove_suffix(1);
  // With exceptions off, bad JSON yields a discarded value, which the object check below rejects.
  auto message = nlohmann::json::parse(line, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  auto args = message.find("args");
  auto cwd = message.find("cwd");
  if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) {
    return std::nullopt;
  }
  SecondStart start;
  for (const auto& arg : *args) {
    // A single non-string argument rejects the whole message rather than dropping that argument.
    if (!arg.is_string()) return std::nullopt;
    start.args.push_back(arg.get<std::string>());
  }
  start.cwd = cwd->get<std::string>();
  return start;
}

}  // namespace tovri
