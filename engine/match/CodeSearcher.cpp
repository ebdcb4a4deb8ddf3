/*
 * Searches data for a single code by testing two of its bytes before comparing the whole. The
 * constructor fixes the two anchor offsets, and the searches then read them without changing
 * anything. Find tests blocks of sixteen starts where SSE2 is available and hands the remaining
 * starts to FindPlain, which does the whole job elsewhere. FindEach calls Find repeatedly, each
 * time from just past the previous start, so occurrences reach the sink in ascending order.
 */
#include "engine/match/CodeSearcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/match/Commonness.h"

namespace pagescour {
namespace {

// Picks the two anchor offsets: the rarest bytes, and among equals those that repeat least
// inside the code itself, so a run of one byte in the data cannot match both anchors at
// every position.
std::pair<std::size_t, std::size_t> ChooseAnchors(std::string_view code) {
  std::array<int, 256> inCode{};
  for (char c : code) ++inCode[static_cast<unsigned char>(c)];
  auto cost = [&](std::size_t i) {
    const auto byte = static_cast<unsigned char>(code[i]);
    // The repeat count is capped below 1024, so it decides only between bytes of equal commonness.
    // In <Zq the order is Z, q, <, which gives anchors 1 and 2.
    return Commonness[byte] * 1024 + std::min(inCode[byte], 1023);
  };
  std::size_t best = code.size() - 1;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (cost(i) < cost(best)) best = i;
  }
  // Starts at the opposite end from best, or at 0, so a code of one repeated byte still gets valid
  // offsets: aaaa yields 0 and 3, a single byte yields 0 twice.
  std::size_t second = best == 0 ? code.size() - 1 : 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (i != best && code[i] != code[best] && cost(i) < cost(second)) second = i;
  }
  return {std::min(best, second), std::max(best, second)};
}

}  // namespace

CodeSearcher::CodeSearcher(std::string_view code) : code_(code), codes_{code_} {
  // ChooseAnchors begins at size() - 1, so it must not be given an empty code.
  if (!code_.empty()) std::tie(firstAnchor_, secondAnchor_) = ChooseAnchors(code_);
}

// Needs a non-empty code and a last that leaves room for all of it. When from is already past
// last, the answer is -1.
std::int64_t CodeSearcher::FindPlain(const char* data, std::size_t from, std::size_t last) const {
  const char first = code_[firstAnchor_];
  const char second = code_[secondAnchor_];
  for (std::size_t p = from; p <= last; ++p) {
    if (data[p + firstAnchor_] == first && data[p + secondAnchor_] == second &&
        std::memcmp(data + p, code_.data(), code_.size()) == 0) {
      return static_cast<std::int64_t>(p);
    }
  }
  return -1;
}

std::int64_t CodeSearcher::Find(const char* data, std::size_t size) const {
  if (code_.empty() || size < code_.size()) return -1;
  const std::size_t last = size - code_.size();  // the last position a match may start at
  std::size_t p = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(code_[firstAnchor_]);
  const __m128i second = _mm_set1_epi8(code_[secondAnchor_]);
  // All sixteen starts must be at most last, which also keeps both loads inside data. With a
  // 5-byte code in 30 bytes, last is 25: one block covers 0 to 15 and FindPlain takes 16 to 25.
  for (; p + 16 <= last + 1; p += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + firstAnchor_));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + secondAnchor_));
    auto candidates = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
    while (candidates != 0) {
      // The lowest set bit is the earliest start, so the first full match is the leftmost.
      const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(candidates));
      if (std::memcmp(data + at, code_.data(), code_.size()) == 0) {
        return static_cast<std::int64_t>(at);
      }
      candidates &= candidates - 1;
    }
  }
#endif
  return FindPlain(data, p, last);
}

bool CodeSearcher::FindEach(const char* data, std::size_t size, std::size_t seen, MatchSink& sink,
                            Scratch&) const {
  if (code_.empty()) return true;
  // The first start whose occurrence would end past the bytes already seen.
  std::size_t from = seen >= code_.size() ? seen - code_.size() + 1 : 0;
  while (from < size) {
    const std::int64_t at = Find(data + from, size - from);
    if (at < 0) return true;
    const std::size_t start = from + static_cast<std::size_t>(at);
    if (!sink.Found(0, start)) return false;
    // Advances one byte, not a whole code, so overlapping occurrences are reported too: aa in aaa
    // gives 0 and 1.
    from = start + 1;
  }
  return true;
}

}  // namespace pagescour
