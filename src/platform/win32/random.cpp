#include "platform/random.hpp"

#include <windows.h>
#include <bcrypt.h>

namespace tovri {

std::uint64_t random_u64() {
  std::uint64_t value = 0;
  BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                  BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return value;
}

}  // namespace tovri
