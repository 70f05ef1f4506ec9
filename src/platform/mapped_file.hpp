#pragma once
// A regular file's bytes mapped into memory, so megabytes are searched where they lie instead of
// being copied into buffers first.
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/regular_file.hpp"

namespace tovri {

class MappedFile {
 public:
  // The file's bytes up to the size it had when opened. Nothing where a mapping is not used: an
  // empty file, a failed mapping, while another one is open, or on Windows, where a mapped view
  // would keep the file's writer from cutting it short; the file is read piece by piece then.
  static std::optional<MappedFile> map(const RegularFile& file);
  MappedFile(MappedFile&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = {}; }
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return bytes_; }
  // False once the file has been cut short while mapped: from then on every byte of the mapping
  // reads as zero instead of ending the process, so nothing read from it is the file's.
  bool intact() const;

 private:
  explicit MappedFile(std::string_view bytes) : bytes_(bytes) {}
  std::string_view bytes_;
};

}  // namespace tovri
