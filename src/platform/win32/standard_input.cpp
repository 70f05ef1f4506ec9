#include "platform/standard_input.hpp"

#include <windows.h>

#include <algorithm>

namespace tovri {

namespace {

// Anonymous pipes cannot be waited on: they are looked at every few milliseconds instead, which
// costs nothing when the payload is already there, as it is when an agent runs the relay.
constexpr DWORD PIPE_LOOK_MS = 2;

InputPiece read_file(HANDLE in, char* out, std::size_t count) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  // A closed pipe is the end of the input.
  if (!ReadFile(in, out, want, &got, nullptr) || got == 0) return {0, true};
  return {got, false};
}

}  // namespace

InputPiece read_standard_input_some(char* out, std::size_t count, std::chrono::milliseconds wait) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE || count == 0) return {0, true};
  switch (GetFileType(in)) {
    case FILE_TYPE_PIPE: {
      const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait.count());
      for (;;) {
        DWORD available = 0;
        // Fails once the writer has closed its end and nothing is left.
        if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) return {0, true};
        if (available > 0) return read_file(in, out, std::min<std::size_t>(count, available));
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return {0, false};
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(PIPE_LOOK_MS, deadline - now)));
      }
    }
    case FILE_TYPE_CHAR: {
      DWORD mode = 0;
      if (GetConsoleMode(in, &mode)) return {0, true};
      return read_file(in, out, count);  // NUL ends at once
    }
    default: return read_file(in, out, count);  // a file ends where it ends
  }
}

}  // namespace tovri
