/*
 * Deletes leftover entries in one folder whose names carry the decimal id of a process other than
 * the caller's that no longer runs. leftover_owner parses a name against the pattern table,
 * decimal checks the digits, and process_runs asks the kernel. A folder that cannot be listed, or
 * an entry that cannot be removed, is skipped without any report.
 */
#include "shell/updater/stale_leftovers.hpp"

#include <signal.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace tovri {

namespace {

struct Pattern {
  std::string_view prefix;
  std::string_view suffix;
};

// Each leftover name is a prefix, a decimal process id, and a suffix that may be empty.
constexpr Pattern PATTERNS[] = {
    {".tovri-download-", ".tar.gz"},
    {".tovri-staging-", ""},
    {".tovri-old-", ""},
    {".tovri-probe-", ""},
};

std::optional<std::uint32_t> decimal(std::string_view digits) {
  // A leading zero is refused, so each id has one spelling and "0" is never an owner. More than
  // ten digits cannot fit 32 bits, so such names are refused.
  if (digits.empty() || digits.size() > 10 || digits.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // The sum is built in 64 bits so ten digits cannot wrap, e.g. "4294967296" gives 2^32 and is
  // refused here.
  if (value > 0xffffffffu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool process_runs(std::uint32_t id) {
  // Above this, the cast to pid_t would be negative, and kill would then address process groups.
  // Such an id counts as not running.
  if (id > 0x7fffffffu) return false;
  // EPERM: it runs, as another user.
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace

std::optional<std::uint32_t> leftover_owner(std::string_view name) {
  for (const auto& p : PATTERNS) {
    // This demands at least one character between prefix and suffix; with an empty suffix, the
    // suffix test below compares an empty tail and passes.
    if (name.size() <= p.prefix.size() + p.suffix.size()) continue;
    if (name.substr(0, p.prefix.size()) != p.prefix) continue;
    if (name.substr(name.size() - p.suffix.size()) != p.suffix) continue;
    if (auto id = decimal(
            name.substr(p.prefix.size(), name.size() - p.prefix.size() - p.suffix.size()))) {
      return id;
    }
  }
  return std::nullopt;
}

// Paths are collected first and removed after the listing ends, so the directory is not changed
// while it is iterated.
void remove_stale_leftovers(const std::filesystem::path& folder, std::uint32_t own_process) {
  std::vector<std::filesystem::path> stale;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto owner = leftover_owner(it->path().filename().string());
    if (owner && *owner != own_process && !process_runs(*owner)) stale.push_back(it->path());
  }
  for (const auto& path : stale) {
    // A link among them goes alone: remove_all does not follow it.
    std::filesystem::remove_all(path, ec);
  }
}

}  // namespace tovri
