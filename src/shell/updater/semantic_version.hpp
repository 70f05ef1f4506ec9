#pragma once
// Semantic versions (semver.org 2.0.0): compared by their numbers and pre-release identifiers,
// never as text ("0.10.0" is newer than "0.9.0", "1.0.0-rc.1" older than "1.0.0").
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovri {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // empty for a release; build metadata is dropped
};

// Nothing for text that is not a semantic version (leading zeros, missing parts, empty
// identifiers, numbers too large).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence as the standard orders it; build metadata plays no part.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace tovri
