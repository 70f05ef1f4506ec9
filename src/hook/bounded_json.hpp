#pragma once
// JSON read from outside (hook payloads, transcript lines, hook messages) with a limit on nesting,
// so a deep text is refused as soon as it gets too deep: nothing deep is ever built, copied or
// destroyed, and a deep text costs no more than a flat one of the same size.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tovri {

// One JSON value, with JSON white space allowed around it; nothing when the text does not parse
// or when arrays and objects nest more than `max_depth` deep (`[]` and `{}` are depth 1, a
// scalar depth 0). When a member occurs twice, the last one counts.
std::optional<nlohmann::json> parse_bounded_json(std::string_view text, std::size_t max_depth);

}  // namespace tovri
