#pragma once
#include <chrono>
#include <cstddef>

namespace tovri {

// What one read of standard input gave.
struct InputPiece {
  std::size_t bytes = 0;  // read into the buffer
  bool ended = false;     // the input's end, a read error, or no standard input at all
};

// Waits at most `wait` for standard input to have bytes, then reads what it has, at most `count`
// of them. Nothing read and not ended: nothing came in time. A console is a person at a keyboard,
// never an agent's payload: on Windows it counts as ended at once.
InputPiece read_standard_input_some(char* out, std::size_t count, std::chrono::milliseconds wait);

}  // namespace tovri
