/*
 * Carries out the file operations on Windows: reading, attribute queries, path resolution, atomic
 * replacement, removal and folder creation. Each returns a Status or Result whose failure carries
 * the system's error code and message through os_error. A write goes to a freshly created file
 * that is written, optionally flushed and then closed, after which replace_file renames it over
 * the target; write_private_file calls them in that order. Handles live in FileHandle, so every
 * early return closes them.
 */
#include "platform/file_ops.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/regular_file.hpp"
#include "platform/win32/file_handle.hpp"
#include "platform/win32/wide_text.hpp"

namespace tovri {

namespace {

// Asks the system for the code's text; when it has none, the message is "Unknown error" followed
// by the code.
Error os_error(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n != 0 && buf != nullptr ? std::wstring(buf, n) : std::wstring();
  if (buf != nullptr) LocalFree(buf);
  // FormatMessage ends its texts with a line break.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  std::string message = text.empty() ? "Unknown error " + std::to_string(code) : narrow(text);
  return os_failure(static_cast<int>(code), std::move(message));
}

Error last_error() { return os_error(GetLastError()); }

// Closes the handle now, with the system's error when that fails.
Status close_handle(FileHandle& h) {
  // The close is checked here, where the destructor would drop its result, so a failure surfaces
  // as an error.
  if (!h.close()) return last_error();
  return {};
}

// While this program holds a file open, others may still read, write or delete it.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Status write_all(HANDLE h, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit count, so the bytes go in pieces of at most 1 GiB; after a partial
    // write the loop carries on from where it stopped.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) return last_error();
    done += written;
  }
  return {};
}

}  // namespace

bool file_info_readable(const std::filesystem::path& path) {
  // Follows links, as the information of the file itself is wanted.
  FileHandle h(CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // Asking for no access rights is enough to reach the information; false when the file is missing
  // or cannot be opened.
  return h.ok();
}

std::optional<FileAttributes> file_attributes(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder as well as a file.
  FileHandle h(CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.h, &info)) return std::nullopt;
  return FileAttributes{info.dwFileAttributes};
}

Status set_file_attributes(const std::filesystem::path& path, FileAttributes attributes) {
  // Only the attributes that SetFileAttributesW takes; the others are the system's own.
  constexpr DWORD SETTABLE = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                             FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_TEMPORARY;
  // When no settable bit is left, FILE_ATTRIBUTE_NORMAL is passed instead, as the value that
  // stands for none.
  DWORD bits = attributes.bits & SETTABLE;
  if (!SetFileAttributesW(path.c_str(), bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits)) {
    return last_error();
  }
  return {};
}

std::optional<std::filesystem::path> resolve_path(const std::filesystem::path& path) {
  FileHandle h(CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return std::nullopt;
  // Begins with room for MAX_PATH + 1 characters; when the name does not fit, n is the size
  // needed, null included, and the loop tries again with that.
  std::vector<wchar_t> buf(MAX_PATH + 1);
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(h.h, buf.data(), static_cast<DWORD>(buf.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      std::wstring text(buf.data(), n);
      // "\\?\C:\..." for a drive path; the plain form is kept where it is one.
      if (text.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        text = L"\\\\" + text.substr(8);
      } else if (text.rfind(L"\\\\?\\", 0) == 0 && text.size() >= 7 && text[5] == L':' &&
                 text.size() - 4 < MAX_PATH) {
        // \\?\C:\dir loses its prefix only when a drive letter follows it and the rest stays under
        // MAX_PATH.
        text = text.substr(4);
      }
      return std::filesystem::path(text);
    }
    buf.resize(n + 1);
  }
}

Status check_replaceable(const std::filesystem::path& path) {
  // Other users are kept out by the profile's rights; what is left is the kind of file.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A missing file can be created and any file that is not a folder can be replaced; only a folder
  // at the name is refused.
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {};
  return Error{file_problem_text(static_cast<int>(FileProblem::not_regular), 0)};
}

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::string out;
  FileHandle h(CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return last_error();
  LARGE_INTEGER size;
  // The size only reserves space: the loop reads until ReadFile gives zero bytes, so a file that
  // grows or shrinks meanwhile is still read to its end.
  if (GetFileSizeEx(h.h, &size) && size.QuadPart > 0) {
    out.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.h, buf, sizeof buf, &n, nullptr)) return last_error();
    if (n == 0) return out;
    out.append(buf, n);
  }
}

Result<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t max_bytes) {
  auto read = read_regular_file_reporting(path, max_bytes, Links::follow);
  if (read.bytes) return std::move(*read.bytes);
  // A file that could not be opened keeps the system's code and message; the other problems get
  // their text by kind and limit.
  if (read.problem == FileProblem::unreadable) return os_error(static_cast<DWORD>(read.os_code));
  return Error{file_problem_text(static_cast<int>(read.problem), max_bytes)};
}

Status copy_file_flushed(const std::filesystem::path& from, const std::filesystem::path& to) {
  // FALSE lets the copy overwrite an existing target.
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return last_error();
  FileHandle h(CreateFileW(to.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.ok()) FlushFileBuffers(h.h);  // a read-only copy cannot be opened so; it stays unflushed
  return {};
}

Status write_file_flushed(const std::filesystem::path& path, std::string_view bytes,
                          bool /*private_until_attributes: rights are inherited*/, bool flush) {
  // A stale temporary file may carry the read-only or hidden attribute.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The old file is deleted first so that CREATE_NEW makes a fresh one; when the delete fails,
  // CREATE_NEW fails on the file still there. Share mode 0 keeps others out until the close.
  DeleteFileW(path.c_str());
  FileHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return last_error();
  if (auto e = write_all(h.h, bytes); !e) return e;
  if (flush && !FlushFileBuffers(h.h)) return last_error();
  // The close is reported too, so a failure there is not taken for a finished write.
  return close_handle(h);
}

Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                    bool flush) {
  // With flush, MoveFileExW returns only once the rename has reached the disk.
  const DWORD through = flush ? MOVEFILE_WRITE_THROUGH : 0;
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | through)) {
    return last_error();
  }
  return {};
}

Status rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool& taken) {
  taken = false;
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    // taken tells the caller that the name was already in use, apart from other failures.
    taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    return os_error(code);
  }
  return {};
}

Status remove_file(const std::filesystem::path& path) {
  if (!DeleteFileW(path.c_str())) return last_error();
  return {};
}

Status create_folders(const std::filesystem::path& path) {
  if (path.empty()) return {};
  // An existing folder is success; anything else at the name is a conflict.
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return {};
    return os_error(ERROR_ALREADY_EXISTS);
  }
  const auto parent = path.parent_path();
  // Parents are made first, recursively; a root is its own parent, which ends the recursion.
  if (!parent.empty() && parent != path) {
    if (auto e = create_folders(parent); !e) return e;
  }
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    DWORD code = GetLastError();
    // Another process may have made the folder between the check and the create, and that counts
    // as success.
    if (code == ERROR_ALREADY_EXISTS) {
      attrs = GetFileAttributesW(path.c_str());
      if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return {};
    }
    return os_error(code);
  }
  return {};
}

}  // namespace tovri
