#include "hook/marked_lines.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "hook/byte_search.hpp"
#include "platform/populated_buffer.hpp"

namespace tovri {

namespace {

// How far the ends of a long line are looked for at a time.
constexpr std::size_t LINE_END_STEP = 64 * 1024;

std::string_view common_tail(std::span<const std::string_view> markers) {
  std::string_view tail = markers.front();
  for (std::string_view m : markers.subspan(1)) {
    std::size_t n = 0;
    while (n < tail.size() && n < m.size() && tail[tail.size() - 1 - n] == m[m.size() - 1 - n]) ++n;
    tail = tail.substr(tail.size() - n);
  }
  return tail;
}

// Where the line that holds the byte before `pos` starts.
bool line_start_before(const ByteSource& source, std::uint64_t pos, std::uint64_t& start) {
  if (const char* all = source.data()) {
    const std::size_t nl = std::string_view(all, static_cast<std::size_t>(pos)).rfind('\n');
    start = nl == std::string_view::npos ? 0 : nl + 1;
    return true;
  }
  char buf[LINE_END_STEP];
  while (pos > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(pos, sizeof buf));
    if (!source.read_at(pos - n, buf, n)) return false;
    const std::size_t nl = std::string_view(buf, n).rfind('\n');
    if (nl != std::string_view::npos) {
      start = pos - n + nl + 1;
      return true;
    }
    pos -= n;
  }
  start = 0;
  return true;
}

// Where the line that holds the byte at `pos` ends (its line feed, or the end of the text).
bool line_end_from(const ByteSource& source, std::uint64_t pos, std::uint64_t& end) {
  const std::uint64_t size = source.size();
  if (const char* all = source.data()) {
    const std::size_t nl = std::string_view(all, static_cast<std::size_t>(size))
                               .find('\n', static_cast<std::size_t>(pos));
    end = nl == std::string_view::npos ? size : nl;
    return true;
  }
  char buf[LINE_END_STEP];
  while (pos < size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - pos, sizeof buf));
    if (!source.read_at(pos, buf, n)) return false;
    const std::size_t nl = std::string_view(buf, n).find('\n');
    if (nl != std::string_view::npos) {
      end = pos + nl;
      return true;
    }
    pos += n;
  }
  end = size;
  return true;
}

}  // namespace

bool TextSource::read_at(std::uint64_t offset, char* out, std::size_t count) const {
  if (offset > text_.size() || count > text_.size() - offset) return false;
  std::memcpy(out, text_.data() + offset, count);
  return true;
}

bool SourceRange::read_at(std::uint64_t offset, char* out, std::size_t count) const {
  if (offset > size_ || count > size_ - offset) return false;
  return source_.read_at(from_ + offset, out, count);
}

const char* SourceRange::data() const {
  const char* all = source_.data();
  return all != nullptr ? all + from_ : nullptr;
}

namespace {

// One search, from the end of the source to its start, block by block. Each block spans the head
// room before it (a marker's start) and the tail's length after it (a tail that began in it), so
// no marker is missed at a block's edge. Bytes in memory are searched where they lie; only a
// source read piece by piece needs a buffer.
class MarkedLineSearch {
 public:
  MarkedLineSearch(const ByteSource& source, std::span<const std::string_view> markers,
                   std::string_view tail, const MarkedLineVisit& visit, std::size_t block_bytes)
      : source_(source),
        markers_(markers),
        tail_(tail),
        visit_(visit),
        block_bytes_(block_bytes),
        in_memory_(source.data()),
        wanted_(markers.size() == 32 ? ~0u : (1u << markers.size()) - 1) {
    for (std::string_view m : markers) head_room_ = std::max(head_room_, m.size() - tail.size());
    if (in_memory_ == nullptr) {
      const auto widest =
          static_cast<std::size_t>(std::min<std::uint64_t>(block_bytes, source.size()));
      buffer_.emplace(widest + head_room_ + tail.size());
    }
  }

  // False when the source could not be read.
  bool run() {
    // Every tail that starts at or after `end` has been dealt with.
    std::uint64_t end = source_.size();
    while (end > 0) {
      Block block;
      if (!read_block(end, block)) return false;
      const Step step = search_block(block);
      if (step == Step::failed) return false;
      if (step == Step::done) return true;
      end = block.next_end;
    }
    return true;
  }

 private:
  struct Block {
    std::uint64_t start = 0;  // the block's own bytes start here...
    std::uint64_t from = 0;   // ...and its view, with the head room, here
    std::uint64_t to = 0;
    std::string_view view;
    std::uint64_t next_end = 0;  // where the next block ends
  };
  enum class Step { failed, done, next_block };

  bool read_block(std::uint64_t end, Block& b) {
    b.start = end > block_bytes_ ? end - block_bytes_ : 0;
    b.from = b.start - std::min<std::uint64_t>(b.start, head_room_);
    b.to = std::min<std::uint64_t>(source_.size(), end + tail_.size() - 1);
    b.next_end = b.start;
    const auto length = static_cast<std::size_t>(b.to - b.from);
    if (in_memory_ == nullptr && !source_.read_at(b.from, buffer_->data(), length)) return false;
    b.view =
        std::string_view(in_memory_ != nullptr ? in_memory_ + b.from : buffer_->data(), length);
    return true;
  }

  // The tails in the block, from its end: each whose line holds a marker still wanted is visited.
  Step search_block(Block& b) {
    std::size_t limit = b.view.size();
    for (;;) {
      const std::size_t hit = rfind_bytes(b.view.substr(0, limit), tail_);
      // One in the head room is the next block's.
      if (hit == std::string_view::npos || b.from + hit < b.start) return Step::next_block;
      std::uint32_t held = held_at(b.view, hit);
      if (held == 0) {
        limit = hit + tail_.size() - 1;
        continue;
      }
      std::uint64_t line_start = 0;
      std::uint64_t line_end = 0;
      std::string_view line;
      if (!line_bounds(b, hit, line_start, line_end) || !line_text(b, line_start, line_end, line)) {
        return Step::failed;
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      wanted_ &= visit_(line, held_in_line(line, held));
      long_line_.reset();
      if (wanted_ == 0) return Step::done;
      if (line_start < b.start) {
        b.next_end = line_start;
        return Step::next_block;
      }
      limit = static_cast<std::size_t>(line_start - b.from);
    }
  }

  // The markers still wanted that end with the tail at `hit`.
  std::uint32_t held_at(std::string_view view, std::size_t hit) const {
    std::uint32_t held = 0;
    for (std::size_t i = 0; i < markers_.size(); ++i) {
      const std::size_t k = markers_[i].size() - tail_.size();
      if ((wanted_ >> i & 1u) != 0 && hit >= k &&
          view.substr(hit - k, k) == markers_[i].substr(0, k))
        held |= 1u << i;
    }
    return held;
  }

  // The same line may hold the other markers further to the left.
  std::uint32_t held_in_line(std::string_view line, std::uint32_t held) const {
    for (std::size_t i = 0; i < markers_.size(); ++i) {
      if ((wanted_ >> i & 1u) != 0 && (held >> i & 1u) == 0 &&
          line.find(markers_[i]) != std::string_view::npos)
        held |= 1u << i;
    }
    return held;
  }

  // Where the line of the tail at `hit` starts and ends, looked for past the block when needed.
  bool line_bounds(const Block& b, std::size_t hit, std::uint64_t& line_start,
                   std::uint64_t& line_end) const {
    const std::size_t nl_before = b.view.substr(0, hit).rfind('\n');
    if (nl_before != std::string_view::npos) {
      line_start = b.from + nl_before + 1;
    } else if (!line_start_before(source_, b.from, line_start)) {
      return false;
    }
    const std::size_t nl_after = b.view.find('\n', hit + tail_.size());
    if (nl_after != std::string_view::npos) {
      line_end = b.from + nl_after;
      return true;
    }
    return line_end_from(source_, b.to, line_end);
  }

  // The line's bytes: where they lie, in the block, or read whole when it reaches past the block.
  bool line_text(const Block& b, std::uint64_t line_start, std::uint64_t line_end,
                 std::string_view& line) {
    const auto n = static_cast<std::size_t>(line_end - line_start);
    if (in_memory_ != nullptr) {
      line = std::string_view(in_memory_ + line_start, n);
    } else if (line_start >= b.from && line_end <= b.to) {
      line = b.view.substr(static_cast<std::size_t>(line_start - b.from), n);
    } else {
      long_line_ = std::make_unique_for_overwrite<char[]>(n);
      if (!source_.read_at(line_start, long_line_.get(), n)) return false;
      line = std::string_view(long_line_.get(), n);
    }
    return true;
  }

  const ByteSource& source_;
  std::span<const std::string_view> markers_;
  std::string_view tail_;
  const MarkedLineVisit& visit_;
  std::size_t block_bytes_;
  const char* const in_memory_;
  std::uint32_t wanted_;
  std::size_t head_room_ = 0;
  std::optional<PopulatedBuffer> buffer_;
  std::unique_ptr<char[]> long_line_;
};

}  // namespace

bool visit_marked_lines(const ByteSource& source, std::span<const std::string_view> markers,
                        const MarkedLineVisit& visit, std::size_t block_bytes) {
  if (markers.empty() || markers.size() > 32 || block_bytes == 0) return true;
  const std::string_view tail = common_tail(markers);
  if (tail.empty()) return true;
  return MarkedLineSearch(source, markers, tail, visit, block_bytes).run();
}

}  // namespace tovri
