#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/CodeMatcher.h"

struct hs_database;

namespace pagescour {

// Several codes in one pass through Intel's Hyperscan, made for exactly this: many literals,
// SIMD prefilters, every match of every literal reported in order. Each thread's scratch
// space lives in its Scratch. Debian's libhyperscan-dev (5.4.0) and not its fork Vectorscan
// (libvectorscan-dev 5.4.9), which misses matches: a one-byte code beside a two-byte code
// that starts with it, after 64 bytes or so of other bytes; a two-byte code at the very end
// of the data. MatcherTest holds both cases.
class HyperscanMatcher final : public CodeMatcher {
 public:
  // Null when Hyperscan refuses the codes: an empty one, one longer than MaximumCodeLength,
  // or no memory.
  static std::unique_ptr<HyperscanMatcher> Create(std::vector<std::string> codes);
  ~HyperscanMatcher() override;

  const std::vector<std::string>& Codes() const override { return codes_; }
  std::size_t LongestCode() const override { return longest_; }
  std::int64_t FindAny(const char* data, std::size_t size, Scratch& scratch) const override;
  bool FindEach(const char* data, std::size_t size, std::size_t seen, MatchSink& sink,
                Scratch& scratch) const override;

 private:
  static constexpr std::size_t MaximumCodeLength = std::size_t{1} << 30;

  HyperscanMatcher(std::vector<std::string> codes, hs_database* database);
  struct ThreadSpace;
  ThreadSpace* SpaceIn(Scratch& scratch) const;

  std::vector<std::string> codes_;
  std::size_t longest_ = 0;
  hs_database* database_;
};

}  // namespace pagescour
