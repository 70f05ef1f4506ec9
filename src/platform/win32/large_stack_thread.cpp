#include "platform/large_stack_thread.hpp"

#include <windows.h>

namespace tovri {

namespace {

DWORD WINAPI trampoline(LPVOID arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return 0;
}

}  // namespace

Status run_on_large_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  HANDLE thread =
      CreateThread(nullptr, stack_bytes, trampoline, const_cast<std::function<void()>*>(&work),
                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return Error{"os error " + std::to_string(GetLastError())};
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace tovri
