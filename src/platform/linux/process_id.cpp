#include <unistd.h>

#include "platform/process_id.hpp"

namespace tovri {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace tovri
