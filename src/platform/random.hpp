#pragma once
#include <cstdint>

namespace tovri {

// A fresh number from the system's cryptographic random source.
std::uint64_t random_u64();

}  // namespace tovri
