#pragma once
// An owned Win32 file handle, closed when it goes out of scope.
#include <windows.h>

namespace tovri {

struct FileHandle {
  HANDLE h;
  explicit FileHandle(HANDLE handle) : h(handle) {}
  ~FileHandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
  // Closes it now: false, with GetLastError() telling why, when closing failed.
  bool close() {
    HANDLE x = h;
    h = INVALID_HANDLE_VALUE;
    return CloseHandle(x) != 0;
  }
};

}  // namespace tovri
