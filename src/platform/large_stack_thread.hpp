#pragma once
#include <cstddef>
#include <functional>
#include "text/result.hpp"

namespace tovri {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it to end.
// Gives the system's error text when the thread cannot be started.
Status run_on_large_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace tovri
