#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "text/failure.hpp"

namespace tovri {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it to end.
// Gives the system's error text when the thread cannot be started.
Failure run_on_large_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace tovri
