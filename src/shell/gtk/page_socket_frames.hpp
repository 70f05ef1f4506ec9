#pragma once
// The frames of a page socket (page_socket.hpp): each text goes as its length, four bytes
// little-endian, then its bytes; a read may end anywhere in a frame.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tovri::gtk {

inline constexpr std::size_t PAGE_FRAME_HEADER = 4;

// The header of a frame of `size` bytes; false for a text too long for its length to fit.
inline bool page_frame_header(std::size_t size, char (&head)[PAGE_FRAME_HEADER]) {
  if (size > std::numeric_limits<std::uint32_t>::max()) return false;
  for (std::size_t i = 0; i < PAGE_FRAME_HEADER; ++i)
    head[i] = static_cast<char>((size >> (8 * i)) & 0xffu);
  return true;
}

// False, and nothing added, for a text too long for a frame.
inline bool append_page_frame(std::string& out, std::string_view text) {
  char head[PAGE_FRAME_HEADER];
  if (!page_frame_header(text.size(), head)) return false;
  out.append(head, PAGE_FRAME_HEADER);
  out.append(text);
  return true;
}

// Gathers what the socket gave and hands out the whole frames in it, in their order.
class PageFrameReader {
 public:
  void add(const char* data, std::size_t size) {
    // What was handed out already goes once it is most of the buffer: no copy for every frame.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    buffer_.append(data, size);
  }

  std::optional<std::string> next() {
    const std::size_t left = buffer_.size() - start_;
    if (left < PAGE_FRAME_HEADER) return std::nullopt;
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < PAGE_FRAME_HEADER; ++i)
      size |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[start_ + i]))
              << (8 * i);
    if (left - PAGE_FRAME_HEADER < size) return std::nullopt;
    std::string text = buffer_.substr(start_ + PAGE_FRAME_HEADER, size);
    start_ += PAGE_FRAME_HEADER + size;
    if (start_ == buffer_.size()) {
      buffer_.clear();
      start_ = 0;
    }
    return text;
  }

 private:
  std::string buffer_;
  std::size_t start_ = 0;  // where the first frame not handed out begins
};

}  // namespace tovri::gtk
