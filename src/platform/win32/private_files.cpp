#include "platform/private_files.hpp"

#include <windows.h>

#include <system_error>

namespace tovri {

// The roaming application-data folder is the user's own; its rights are inherited.
PrivateDir make_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec) ? PrivateDir::ready : PrivateDir::failed;
}

bool create_private_dir(const std::filesystem::path& dir) {
  return make_private_dir(dir) == PrivateDir::ready;
}

bool write_private_file(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path temp = file;
  temp += L".tmp";
  DeleteFileW(temp.c_str());
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  ok = CloseHandle(h) && ok;
  ok = ok && MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace tovri
