#include "platform/standard_input.hpp"

#include <windows.h>

#include <algorithm>

namespace tovri {

std::string read_standard_input(std::size_t limit) {
  std::string data;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return data;
  char buf[65536];
  while (data.size() < limit) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buf, limit - data.size()));
    DWORD got = 0;
    // A closed pipe is the end of the input.
    if (!ReadFile(in, buf, want, &got, nullptr) || got == 0) break;
    data.append(buf, got);
  }
  return data;
}

}  // namespace tovri
