#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/CodeMatcher.h"

namespace pagescour {

// Tells quickly whether several codes of some length are anywhere in the data by looking at
// four bytes at every Stride-th position only. Every occurrence of a code of L bytes covers a
// run of L - 3 such positions' four-byte windows, so it covers one of them whatever its
// alignment; for each alignment the rarest window of the code is kept in a bit table, and
// only a position whose window is in the table is compared with the codes that hold that
// window there. Most of the data is never compared at all: detection with 100 codes costs
// little more than with one. Where every occurrence is wanted (a repair), the inner matcher
// answers, in order.
class GramFilterMatcher final : public CodeMatcher {
 public:
  static constexpr std::size_t GramLength = 4;
  // The shortest code it takes: shorter ones leave too few positions to sample.
  static constexpr std::size_t ShortestCode = 12;

  // Null when a code is shorter than ShortestCode; inner then serves alone.
  static std::unique_ptr<CodeMatcher> Wrap(std::unique_ptr<CodeMatcher> inner);

  const std::vector<std::string>& Codes() const override { return inner_->Codes(); }
  std::size_t LongestCode() const override { return inner_->LongestCode(); }
  std::int64_t FindAny(const char* data, std::size_t size, Scratch& scratch) const override;
  bool FindEach(const char* data, std::size_t size, std::size_t seen, MatchSink& sink,
                Scratch& scratch) const override {
    return inner_->FindEach(data, size, seen, sink, scratch);
  }

 private:
  explicit GramFilterMatcher(std::unique_ptr<CodeMatcher> inner);
  static std::uint32_t Slot(std::uint32_t gram) { return (gram * 0x9E3779B1u) >> (32 - TableBits); }
  void Keep(std::uint32_t gram, std::size_t code, std::size_t offset);

  static constexpr unsigned TableBits = 17;
  std::unique_ptr<CodeMatcher> inner_;
  std::size_t stride_ = 1;
  std::vector<std::uint64_t> table_;  // one bit per slot of a kept window
  // Each kept window: the codes that hold it at a kept offset, and where.
  std::unordered_map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> kept_;
};

}  // namespace pagescour
