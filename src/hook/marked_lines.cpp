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

bool visit_marked_lines(const ByteSource& source, std::span<const std::string_view> markers,
                        const MarkedLineVisit& visit, std::size_t block_bytes) {
  if (markers.empty() || markers.size() > 32 || block_bytes == 0) return true;
  const std::string_view tail = common_tail(markers);
  if (tail.empty()) return true;
  std::size_t head_room = 0;
  for (std::string_view m : markers) head_room = std::max(head_room, m.size() - tail.size());
  std::uint32_t wanted = markers.size() == 32 ? ~0u : (1u << markers.size()) - 1;

  const std::uint64_t size = source.size();
  // Each block spans the head room before it (a marker's start) and the tail's length after it
  // (a tail that began in it), so no marker is missed at a block's edge. Bytes in memory are
  // searched where they lie; only a source read piece by piece needs a buffer.
  const char* const in_memory = source.data();
  std::optional<PopulatedBuffer> block;
  if (in_memory == nullptr) {
    const auto widest = static_cast<std::size_t>(std::min<std::uint64_t>(block_bytes, size));
    block.emplace(widest + head_room + tail.size());
  }
  std::unique_ptr<char[]> long_line;
  // Every tail that starts at or after `end` has been dealt with.
  std::uint64_t end = size;
  while (end > 0) {
    const std::uint64_t start = end > block_bytes ? end - block_bytes : 0;
    const std::uint64_t from = start - std::min<std::uint64_t>(start, head_room);
    const std::uint64_t to = std::min<std::uint64_t>(size, end + tail.size() - 1);
    const auto length = static_cast<std::size_t>(to - from);
    if (in_memory == nullptr && !source.read_at(from, block->data(), length)) return false;
    const std::string_view view(in_memory != nullptr ? in_memory + from : block->data(), length);
    std::uint64_t next_end = start;
    std::size_t limit = view.size();
    for (;;) {
      const std::size_t hit = rfind_bytes(view.substr(0, limit), tail);
      // One in the head room is the next block's.
      if (hit == std::string_view::npos || from + hit < start) break;
      std::uint32_t held = 0;
      for (std::size_t i = 0; i < markers.size(); ++i) {
        const std::size_t k = markers[i].size() - tail.size();
        if ((wanted >> i & 1u) != 0 && hit >= k &&
            view.substr(hit - k, k) == markers[i].substr(0, k))
          held |= 1u << i;
      }
      if (held == 0) {
        limit = hit + tail.size() - 1;
        continue;
      }

      std::uint64_t line_start = 0;
      std::uint64_t line_end = 0;
      const std::size_t nl_before = view.substr(0, hit).rfind('\n');
      if (nl_before != std::string_view::npos) {
        line_start = from + nl_before + 1;
      } else if (!line_start_before(source, from, line_start)) {
        return false;
      }
      const std::size_t nl_after = view.find('\n', hit + tail.size());
      if (nl_after != std::string_view::npos) {
        line_end = from + nl_after;
      } else if (!line_end_from(source, to, line_end)) {
        return false;
      }
      std::string_view line;
      if (in_memory != nullptr) {
        line = std::string_view(in_memory + line_start,
                                static_cast<std::size_t>(line_end - line_start));
      } else if (line_start >= from && line_end <= to) {
        line = view.substr(static_cast<std::size_t>(line_start - from),
                           static_cast<std::size_t>(line_end - line_start));
      } else {
        const auto n = static_cast<std::size_t>(line_end - line_start);
        long_line = std::make_unique_for_overwrite<char[]>(n);
        if (!source.read_at(line_start, long_line.get(), n)) return false;
        line = std::string_view(long_line.get(), n);
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // The same line may hold the other markers further to the left.
      for (std::size_t i = 0; i < markers.size(); ++i) {
        if ((wanted >> i & 1u) != 0 && (held >> i & 1u) == 0 &&
            line.find(markers[i]) != std::string_view::npos)
          held |= 1u << i;
      }
      wanted &= visit(line, held);
      long_line.reset();
      if (wanted == 0) return true;
      if (line_start < start) {
        next_end = line_start;
        break;
      }
      limit = static_cast<std::size_t>(line_start - from);
    }
    end = next_end;
  }
  return true;
}

}  // namespace tovri
