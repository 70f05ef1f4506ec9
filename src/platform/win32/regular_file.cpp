#include "platform/regular_file.hpp"

#include <windows.h>

#include <cstdint>

#include "platform/win32/file_handle.hpp"

namespace tovri {

namespace {

// The open file and its size, or INVALID_HANDLE_VALUE when it is not a disk file within the limit.
// Ownership is the folder's business here: the profile's rights keep other users out.
HANDLE open_regular(const std::filesystem::path& path, std::uint64_t max_bytes, Links links,
                    std::uint64_t& size, FileIdentity& identity, RegularRead& problem) {
  // With the reparse-point flag a link is opened itself, and refused below.
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (links == Links::refuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  FileHandle h(CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (h.h == INVALID_HANDLE_VALUE) {
    problem.problem = FileProblem::unreadable;
    problem.os_code = static_cast<int>(GetLastError());
    return INVALID_HANDLE_VALUE;
  }
  // Pipes and character devices (NUL, CON, COM1) are not disk files.
  if (GetFileType(h.h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    problem.problem = FileProblem::not_regular;
    return INVALID_HANDLE_VALUE;
  }
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes) {
    problem.problem = FileProblem::too_large;
    return INVALID_HANDLE_VALUE;
  }
  identity = {info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  HANDLE out = h.h;
  h.h = INVALID_HANDLE_VALUE;
  return out;
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes, Links links,
                                             Ownership ownership) {
  return read_regular_file_reporting(path, max_bytes, links, ownership).bytes;
}

RegularRead read_regular_file_reporting(const std::filesystem::path& path, std::size_t max_bytes,
                                        Links links, Ownership) {
  RegularRead result;
  std::uint64_t size = 0;
  FileIdentity identity;
  FileHandle h(open_regular(path, max_bytes, links, size, identity, result));
  if (h.h == INVALID_HANDLE_VALUE) return result;
  std::string& out = result.bytes.emplace();
  out.reserve(static_cast<std::size_t>(size));
  char buf[65536];
  for (;;) {
    // One byte more than allowed tells a file that grew since the size was read.
    const std::size_t room = max_bytes - out.size() + 1;
    DWORD n = 0;
    if (!ReadFile(h.h, buf, static_cast<DWORD>(room < sizeof buf ? room : sizeof buf), &n,
                  nullptr)) {
      result.bytes.reset();
      result.problem = FileProblem::unreadable;
      result.os_code = static_cast<int>(GetLastError());
      return result;
    }
    if (n == 0) return result;
    out.append(buf, n);
    if (out.size() > max_bytes) {
      result.bytes.reset();
      result.problem = FileProblem::too_large;
      return result;
    }
  }
}

std::optional<RegularFile> RegularFile::open(const std::filesystem::path& path,
                                             std::uint64_t max_bytes, Links links) {
  std::uint64_t size = 0;
  FileIdentity identity;
  RegularRead problem;
  HANDLE h = open_regular(path, max_bytes, links, size, identity, problem);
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
