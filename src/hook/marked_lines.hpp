#pragma once
// The lines of a large text of JSON lines that hold one of a few markers, newest first, found by
// a byte search over the text read in blocks: no other line is looked at.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace tovri {

// Bytes read at chosen offsets: a file, or text in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Exactly `count` bytes from `offset`; false when they cannot be had.
  virtual bool read_at(std::uint64_t offset, char* out, std::size_t count) const = 0;
  // All the bytes, when the source holds them in memory: searched in place, never copied.
  virtual const char* data() const { return nullptr; }
};

class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  std::uint64_t size() const override { return text_.size(); }
  bool read_at(std::uint64_t offset, char* out, std::size_t count) const override;
  const char* data() const override { return text_.data(); }

 private:
  std::string_view text_;
};

// The bytes [from, to) of another source (to at most its size), as a source of their own.
class SourceRange final : public ByteSource {
 public:
  SourceRange(const ByteSource& source, std::uint64_t from, std::uint64_t to)
      : source_(source), from_(from), size_(to - from) {}
  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, char* out, std::size_t count) const override;
  const char* data() const override;

 private:
  const ByteSource& source_;
  std::uint64_t from_;
  std::uint64_t size_;
};

inline constexpr std::size_t MARKED_LINE_BLOCK_BYTES = 256 * 1024;

// Bit i stands for markers[i]. `visit` gets a line (without its line feed and a carriage return
// before it) and the markers it holds among those still wanted, and gives back the markers still
// wanted; the search ends when none are. Lines are split at line feeds; a last line without one
// counts. The markers (at most 32, none empty) must end in the same byte string, which is what
// the block search looks for. False when the source could not be read.
using MarkedLineVisit = std::function<std::uint32_t(std::string_view line, std::uint32_t held)>;
bool visit_marked_lines(const ByteSource& source, std::span<const std::string_view> markers,
                        const MarkedLineVisit& visit,
                        std::size_t block_bytes = MARKED_LINE_BLOCK_BYTES);

}  // namespace tovri
