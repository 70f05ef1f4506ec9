#include "platform/regular_file.hpp"

#include <windows.h>

#include <cstdint>

#include "platform/win32/file_handle.hpp"

namespace tovri {

namespace {

// The open file and its size, or INVALID_HANDLE_VALUE when it is not a disk file within the limit.
HANDLE open_regular(const std::filesystem::path& path, std::uint64_t max_bytes, Links links,
                    std::uint64_t& size, FileIdentity& identity) {
  // With the reparse-point flag a link is opened itself, and refused below.
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (links == Links::refuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  FileHandle h(CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr));
  if (h.h == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  // Pipes and character devices (NUL, CON, COM1) are not disk files.
  if (GetFileType(h.h) != FILE_TYPE_DISK) return INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.h, &info)) return INVALID_HANDLE_VALUE;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return INVALID_HANDLE_VALUE;
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes) return INVALID_HANDLE_VALUE;
  identity = {info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  HANDLE out = h.h;
  h.h = INVALID_HANDLE_VALUE;
  return out;
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes, Links links) {
  std::uint64_t size = 0;
  FileIdentity identity;
  FileHandle h(open_regular(path, max_bytes, links, size, identity));
  if (h.h == INVALID_HANDLE_VALUE) return std::nullopt;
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

std::optional<RegularFile> RegularFile::open(const std::filesystem::path& path,
                                             std::uint64_t max_bytes, Links links) {
  std::uint64_t size = 0;
  FileIdentity identity;
  HANDLE h = open_regular(path, max_bytes, links, size, identity);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  return RegularFile(reinterpret_cast<std::intptr_t>(h), size, identity);
}

RegularFile::~RegularFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool RegularFile::read_at(std::uint64_t offset, char* out, std::size_t count) const {
  while (count > 0) {
    // On a handle opened for plain reads the offset in OVERLAPPED says where to read.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = count < (1u << 30) ? static_cast<DWORD>(count) : (1u << 30);
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out, want, &n, &at) || n == 0) return false;
    out += n;
    offset += n;
    count -= n;
  }
  return true;
}

}  // namespace tovri
