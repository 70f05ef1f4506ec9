#include "platform/regular_file.hpp"

#include <windows.h>

#include <cstdint>

#include "platform/win32/file_handle.hpp"

namespace tovri {

std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes, Links links) {
  // With the reparse-point flag a link is opened itself, and refused below.
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (links == Links::refuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  FileHandle h(CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr));
  if (h.h == INVALID_HANDLE_VALUE) return std::nullopt;
  // Pipes and character devices (NUL, CON, COM1) are not disk files.
  if (GetFileType(h.h) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.h, &info)) return std::nullopt;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return std::nullopt;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes) return std::nullopt;
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  char buf[65536];
  for (;;) {
    // One byte more than allowed tells a file that grew since the size was read.
    const std::size_t room = max_bytes - out.size() + 1;
    DWORD n = 0;
    if (!ReadFile(h.h, buf, static_cast<DWORD>(room < sizeof buf ? room : sizeof buf), &n, nullptr))
      return std::nullopt;
    if (n == 0) return out;
    out.append(buf, n);
    if (out.size() > max_bytes) return std::nullopt;
  }
}

}  // namespace tovri
