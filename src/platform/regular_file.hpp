#pragma once
// Reading a small file that someone else may have replaced with a pipe, a device or a link.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tovri {

enum class Links { follow, refuse };

// `own`: the file must also be the running user's and writable by nobody else (Linux), so one
// planted by another user is not taken for ours.
enum class Ownership { any, own };

// Why a file was not read.
enum class FileProblem { none, unreadable, not_regular, too_large, not_own };

struct RegularRead {
  std::optional<std::string> bytes;  // the content when read
  FileProblem problem = FileProblem::none;
  int os_code = 0;  // with `unreadable`: the system's error number
};

// Which file an open file is, whatever name it goes by: the device and inode (the volume serial
// number and file index on Windows). A file replaced at the same name has another.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The whole content of a regular file of at most `max_bytes`; nothing when it is missing,
// unreadable, larger, or not a regular file (a pipe, a device, a folder, or with Links::refuse a
// link). Never waits on a pipe and never reads past the limit.
std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes, Links links,
                                             Ownership ownership = Ownership::any);

// The same, telling why a file was not read.
RegularRead read_regular_file_reporting(const std::filesystem::path& path, std::size_t max_bytes,
                                        Links links, Ownership ownership = Ownership::any);

// A regular file opened with the same checks, read piece by piece at chosen offsets, so a large
// file is searched without holding it whole. Its size is the one it had when opened.
class RegularFile {
 public:
  static std::optional<RegularFile> open(const std::filesystem::path& path, std::uint64_t max_bytes,
                                         Links links);
  RegularFile(RegularFile&& other) noexcept
      : handle_(other.handle_), size_(other.size_), identity_(other.identity_) {
    other.handle_ = -1;
  }
  RegularFile& operator=(RegularFile&&) = delete;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  std::uint64_t size() const { return size_; }
  const FileIdentity& identity() const { return identity_; }
  // Exactly `count` bytes from `offset`; false on a read error or a file that has shrunk.
  bool read_at(std::uint64_t offset, char* out, std::size_t count) const;

 private:
  RegularFile(std::intptr_t handle, std::uint64_t size, FileIdentity identity)
      : handle_(handle), size_(size), identity_(identity) {}
  std::intptr_t handle_;
  std::uint64_t size_;
  FileIdentity identity_;
};

}  // namespace tovri
