#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/CodeMatcher.h"

struct hs_database;

namespace pagescour {

// Several codes in one pass through Vectorscan (the portable fork of Intel's Hyperscan), made
// for exactly this: many literals, SIMD prefilters, every match of every literal reported.
// Each thread's scratch space lives in its Scratch.
class VectorscanMatcher final : public CodeMatcher {
 public:
  // Null when Vectorscan refuses the codes: an empty one, one longer than MaximumCodeLength,
  // or no memory.
  static std::unique_ptr<VectorscanMatcher> Create(std::vector<std::string> codes);
  ~VectorscanMatcher() override;

  const std::vector<std::string>& Codes() const override { return codes_; }
  std::size_t LongestCode() const override { return longest_; }
  std::int64_t FindAny(const char* data, std::size_t size, Scratch& scratch) const override;
  bool FindEach(const char* data, std::size_t size, std::size_t seen, MatchSink& sink,
                Scratch& scratch) const override;

 private:
  static constexpr std::size_t MaximumCodeLength = std::size_t{1} << 30;

  VectorscanMatcher(std::vector<std::string> codes, hs_database* database);
  struct ThreadSpace;
  ThreadSpace* SpaceIn(Scratch& scratch) const;

  std::vector<std::string> codes_;
  std::size_t longest_ = 0;
  hs_database* database_;
};

}  // namespace pagescour
