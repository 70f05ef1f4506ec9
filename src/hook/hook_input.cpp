/*
 * Reads a hook payload within a byte limit and a total time. It stops at end of input, after a
 * quiet gap, or right after the first complete JSON value. JsonValueEnd tracks strings, escapes
 * and bracket depth across pieces, so a value split between reads is still found. Bytes after the
 * value's end are dropped. A top-level scalar has no closing byte to find, so its reading runs
 * until one of the other conditions.
 */
#include "hook/hook_input.hpp"

#include <algorithm>

namespace tovri {

std::optional<std::size_t> JsonValueEnd::feed(std::string_view bytes) {
  // Once the end is found, or the value is a scalar, later feeds change nothing and return the
  // same answer.
  if (end_ || scalar_) return end_;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_string_ = false;
        // A top-level string ends at its closing quote; fed_ turns the piece offset into an offset
        // in the whole input.
        if (depth_ == 0) end_ = fed_ + i + 1;
      }
    } else if (!started_) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      started_ = true;
      if (c == '{' || c == '[') {
        depth_ = 1;
      } else if (c == '"') {
        in_string_ = true;
      } else {
        scalar_ = true;
        break;
      }
    } else if (c == '"') {
      in_string_ = true;
    } else if (c == '{' || c == '[') {
      ++depth_;
    } else if ((c == '}' || c == ']') && --depth_ == 0) {
      end_ = fed_ + i + 1;
    }
    if (end_) break;
  }
  fed_ += bytes.size();
  return end_;
}

std::string read_hook_input(std::size_t limit, const InputReader& read) {
  using clock = std::chrono::steady_clock;
  const auto started = clock::now();
  std::string data;
  JsonValueEnd value;
  char buf[64 * 1024];
  while (data.size() < limit) {
    const auto left = HOOK_INPUT_TIME -
                      std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - started);
    if (left.count() <= 0) break;
    // Each read waits at most the quiet gap or the time left, whichever is shorter, and asks for
    // no more than the limit still allows.
    const auto piece =
        read(buf, std::min(sizeof buf, limit - data.size()), std::min(HOOK_INPUT_QUIET, left));
    if (piece.bytes == 0) break;  // the end, or nothing for a while
    data.append(buf, piece.bytes);
    if (const auto end = value.feed(std::string_view(buf, piece.bytes))) {
      // fed_ counts every byte appended to `data`, so the end offset indexes `data` directly and
      // the resize drops only the trailing bytes.
      data.resize(*end);
      break;
    }
    if (piece.ended) break;
  }
  return data;
}

}  // namespace tovri
