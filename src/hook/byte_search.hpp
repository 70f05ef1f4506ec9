#pragma once
// Finding a short byte string in megabytes of text, from the end.
#include <cstddef>
#include <string_view>

namespace tovri {

// Where the last occurrence of `needle` (not empty) in `text` starts; npos when there is none.
std::size_t rfind_bytes(std::string_view text, std::string_view needle);

}  // namespace tovri
