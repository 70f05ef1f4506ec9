#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tovri {

// A fresh number from the system's cryptographic random source.
std::uint64_t random_u64();

// A secret of `words` fresh 64-bit numbers, as 16 lowercase hex digits each.
std::string random_token(std::size_t words);

}  // namespace tovri
