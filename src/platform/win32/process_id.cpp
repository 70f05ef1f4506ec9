#include <windows.h>

#include "platform/process_id.hpp"

namespace tovri {

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

}  // namespace tovri
