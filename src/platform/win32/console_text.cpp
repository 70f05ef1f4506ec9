/*
 * Writes UTF-8 text to standard output or standard error. A console gets it as UTF-16 through
 * WriteConsoleW, so every character shows whatever the code page. A pipe or file gets the bytes
 * unchanged.
 */
#include "platform/console_text.hpp"

#include <windows.h>

#include <cstdio>

#include "platform/win32/wide_text.hpp"

namespace tovri {

void write_text(OutputStream stream, std::string_view utf8) {
  std::FILE* f = stream == OutputStream::standard_output ? stdout : stderr;
  // Text still held in stdio's buffer goes out first, so earlier output stays ahead of this text.
  std::fflush(f);
  HANDLE h =
      GetStdHandle(stream == OutputStream::standard_output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    std::wstring wide = widen(utf8);
    DWORD written = 0;
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), f);
  std::fflush(f);
}

}  // namespace tovri
