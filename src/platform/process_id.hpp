#pragma once
#include <cstdint>

namespace tovri {

// This process's id.
std::uint32_t current_process_id();

}  // namespace tovri
