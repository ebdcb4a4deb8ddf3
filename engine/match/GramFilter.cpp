/*
 * Detects whether any of several codes occurs by sampling four-byte windows at a fixed stride.
 * Wrap decides whether the codes are long enough for this; the constructor then sets the stride
 * and passes selected windows to Keep, which records them in a bit table and an exact map. FindAny
 * consults the bit table first, then the map, and compares whole codes last.
 */
#include "engine/match/GramFilter.h"

#include <algorithm>
#include <cstring>

#include "engine/match/Commonness.h"

namespace pagescour {
namespace {

// memcpy allows any alignment. Byte order does not matter, as codes and data are read the same
// way.
std::uint32_t GramAt(const char* at) {
  std::uint32_t gram;
  std::memcpy(&gram, at, sizeof gram);
  return gram;
}

// How common the window is in web pages, roughly: the sum of its bytes' commonness.
unsigned Cost(const std::string& code, std::size_t offset) {
  unsigned cost = 0;
  for (std::size_t i = 0; i < GramFilterMatcher::GramLength; ++i) {
    cost += Commonness[static_cast<unsigned char>(code[offset + i])];
  }
  return cost;
}

}  // namespace

std::unique_ptr<CodeMatcher> GramFilterMatcher::Wrap(std::unique_ptr<CodeMatcher> inner) {
  for (const std::string& code : inner->Codes()) {
    // One short code is enough to hand inner back unwrapped.
    if (code.size() < ShortestCode) return inner;
  }
  return std::unique_ptr<CodeMatcher>(new GramFilterMatcher(std::move(inner)));
}

// The stride leaves every alignment of the shortest code two windows or more to choose from,
// up to 16 positions apart.
GramFilterMatcher::GramFilterMatcher(std::unique_ptr<CodeMatcher> inner)
    : inner_(std::move(inner)), table_(std::size_t{1} << (TableBits - 6)) {
  std::size_t shortest = inner_->LongestCode();
  for (const std::string& code : inner_->Codes()) shortest = std::min(shortest, code.size());
  const std::size_t windows = shortest - GramLength + 1;  // window offsets in the shortest code
  stride_ = std::clamp<std::size_t>(windows / 2, 1, 16);
  const std::vector<std::string>& codes = inner_->Codes();
  for (std::size_t code = 0; code < codes.size(); ++code) {
    const std::size_t last = codes[code].size() - GramLength;
    // Samples fall on multiples of the stride, so an occurrence has all its offsets of one
    // alignment sampled, and keeping one window per alignment suffices. A 12-byte code has 9
    // windows and stride 4; found at 6, it is sampled at 8 and 12, offsets 2 and 6, both alignment
    // 2.
    for (std::size_t alignment = 0; alignment < stride_; ++alignment) {
      std::size_t best = alignment;
      for (std::size_t offset = alignment; offset <= last; offset += stride_) {
        if (Cost(codes[code], offset) < Cost(codes[code], best)) best = offset;
      }
      Keep(GramAt(codes[code].data() + best), code, best);
    }
  }
}

void GramFilterMatcher::Keep(std::uint32_t gram, std::size_t code, std::size_t offset) {
  // Different windows may share a slot, so a set bit means only a possible match; kept_ holds the
  // window itself.
  const std::uint32_t slot = Slot(gram);
  table_[slot >> 6] |= std::uint64_t{1} << (slot & 63);
  kept_[gram].emplace_back(static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(offset));
}

std::int64_t GramFilterMatcher::FindAny(const char* data, std::size_t size, Scratch&) const {
  if (size < GramLength) return -1;
  const std::vector<std::string>& codes = inner_->Codes();
  const std::size_t stride = stride_;
  const std::uint64_t* table = table_.data();
  for (std::size_t at = 0; at + GramLength <= size; at += stride) {
    const std::uint32_t gram = GramAt(data + at);
    const std::uint32_t slot = Slot(gram);
    if ((table[slot >> 6] & (std::uint64_t{1} << (slot & 63))) == 0) continue;
    const auto found = kept_.find(gram);
    if (found == kept_.end()) continue;
    for (const auto& [code, offset] : found->second) {
      const std::string& text = codes[code];
      // The code would begin before the data or run past its end. Testing at < offset first keeps
      // the subtraction from wrapping.
      if (at < offset || at - offset + text.size() > size) continue;
      if (std::memcmp(data + at - offset, text.data(), text.size()) == 0) {
        // The first occurrence confirmed by a sample, not necessarily the leftmost.
        return static_cast<std::int64_t>(at - offset);
      }
    }
  }
  return -1;
}

}  // namespace pagescour
