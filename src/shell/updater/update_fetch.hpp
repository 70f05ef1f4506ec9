#pragma once
// Fetching over HTTPS (plain HTTP only to a loopback host) with libcurl: a small text into
// memory, or a large file streamed to disk, each with time-outs and a size cap.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "text/result.hpp"

namespace tovri {

struct FetchLimits {
  long connect_timeout_ms = 10000;
  long total_timeout_ms = 30000;  // 0: none (the low-speed limit still ends a stalled transfer)
  long low_speed_bytes = 1;       // slower than this per second ...
  long low_speed_seconds = 30;    // ... for this long ends the transfer
  std::uint64_t max_bytes = 256 * 1024;
};

// The body of `url` into `body`.
Result<std::string> fetch_text(const std::string& url, const FetchLimits& limits);

// The body of `url` into the file `to` (made new, owner-only). `progress` gets the bytes so far
// and the total when the server says it (else 0).
Status fetch_to_file(const std::string& url, const FetchLimits& limits,
                     const std::filesystem::path& to,
                     const std::function<void(std::uint64_t, std::uint64_t)>& progress);

}  // namespace tovri
