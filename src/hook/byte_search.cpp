/*
 * Finds the last occurrence of a byte string by scanning candidate starts from the end. Built with
 * a GNU-compatible compiler on x86-64, it uses AVX2 when the processor reports it and SSE2
 * otherwise; elsewhere it uses a plain byte loop. Each vector version tests, many starts at once,
 * whether the needle's first and last bytes both match, and only those candidates are compared in
 * full. Each version handles blocks from the top down and passes the few lowest starts left over
 * to the next narrower version, ending in the plain loop.
 */
#include "hook/byte_search.hpp"

#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TOVRI_X86_SEARCH 1
#endif

namespace tovri {

namespace {

// Candidates are starts where the needle's first and last bytes both match; only those are
// compared whole. Each version checks the starts [0, last] and gives the newest match.
bool matches_at(const char* text, std::size_t at, std::string_view needle) {
  return std::memcmp(text + at, needle.data(), needle.size()) == 0;
}

std::size_t rfind_plain(const char* text, std::size_t last, std::string_view needle) {
  const char first = needle.front();
  const char final = needle.back();
  const std::size_t span = needle.size() - 1;
  // The `i-- > 0` form counts down through 0 without unsigned wrap-around. `text[i + span]` stays
  // inside the text because i never exceeds last = text.size() - needle.size().
  for (std::size_t i = last + 1; i-- > 0;) {
    if (text[i] == first && text[i + span] == final && matches_at(text, i, needle)) return i;
  }
  return std::string_view::npos;
}

#ifdef TOVRI_X86_SEARCH

// The newest verified match among the candidate bits of the `width` starts from `base`.
std::size_t newest_in(unsigned mask, const char* text, std::size_t base, std::string_view needle) {
  while (mask != 0) {
    // The highest set bit is the highest start in the block, so bits are verified newest first,
    // and the first verified one is the answer.
    const int bit = 31 - __builtin_clz(mask);
    if (matches_at(text, base + bit, needle)) return base + bit;
    mask &= ~(1u << bit);
  }
  return std::string_view::npos;
}

std::size_t rfind_sse2(const char* text, std::size_t last, std::string_view needle) {
  constexpr std::size_t WIDTH = 16;
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i final = _mm_set1_epi8(needle.back());
  const std::size_t span = needle.size() - 1;
  std::size_t end = last + 1;  // starts below `end` are still to check
  // A block covers starts base to base+15. Its second load reaches base+15+span = last+span =
  // text.size()-1 at most, so neither load passes the end.
  while (end >= WIDTH) {
    const std::size_t base = end - WIDTH;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base + span));
    const auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
    if (mask != 0) {
      const std::size_t found = newest_in(mask, text, base, needle);
      if (found != std::string_view::npos) return found;
    }
    end = base;
  }
  // Fewer than 16 starts remain, namely 0 to end-1, and the plain loop finishes them.
  return end == 0 ? std::string_view::npos : rfind_plain(text, end - 1, needle);
}

__attribute__((target("avx2"))) std::size_t rfind_avx2(const char* text, std::size_t last,
                                                       std::string_view needle) {
  constexpr std::size_t WIDTH = 32;
  const __m256i first = _mm256_set1_epi8(needle.front());
  const __m256i final = _mm256_set1_epi8(needle.back());
  const std::size_t span = needle.size() - 1;
  std::size_t end = last + 1;
  // Two vectors a round: one test of both masks while nothing is found.
  while (end >= 2 * WIDTH) {
    const std::size_t base = end - 2 * WIDTH;
    const char* p = text + base;
    const __m256i lo = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), first),
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + span)), final));
    const __m256i hi = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + WIDTH)), first),
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + WIDTH + span)),
                          final));
    if (!_mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(lo, hi))) {
      std::size_t found =
          newest_in(static_cast<unsigned>(_mm256_movemask_epi8(hi)), text, base + WIDTH, needle);
      if (found == std::string_view::npos)
        found = newest_in(static_cast<unsigned>(_mm256_movemask_epi8(lo)), text, base, needle);
      if (found != std::string_view::npos) return found;
    }
    end = base;
  }
  // Fewer than 64 starts remain, and SSE2 takes them, possibly in up to three 16-wide rounds
  // before the plain loop.
  return end == 0 ? std::string_view::npos : rfind_sse2(text, end - 1, needle);
}

#endif

}  // namespace

std::size_t rfind_bytes(std::string_view text, std::string_view needle) {
  // Rejecting a needle longer than the text also keeps `last` below from wrapping around.
  if (needle.empty() || needle.size() > text.size()) return std::string_view::npos;
  const std::size_t last = text.size() - needle.size();
#ifdef TOVRI_X86_SEARCH
  // The processor is asked once per process; later calls reuse the answer.
  static const bool has_avx2 = __builtin_cpu_supports("avx2") != 0;
  return has_avx2 ? rfind_avx2(text.data(), last, needle) : rfind_sse2(text.data(), last, needle);
#else
  return rfind_plain(text.data(), last, needle);
#endif
}

}  // namespace tovri
