#pragma once
#include <cstddef>
#include <string>

namespace tovri {

// Reads standard input to its end as bytes, never more than `limit`; a read error ends the
// reading and keeps what came before it.
std::string read_standard_input(std::size_t limit);

}  // namespace tovri
