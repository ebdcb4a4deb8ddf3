#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/CodeMatcher.h"

namespace pagescour {

// Several codes in one pass, portably: an Aho-Corasick automaton over the first bytes of each
// code (at most PrefixLength), whose every hit is compared with the whole code. Its size is
// bounded by the number of codes, not their length, so it stays in the cache however long
// the codes are. One table lookup per byte; the matcher where Hyperscan is not built in.
class AhoCorasickMatcher final : public CodeMatcher {
 public:
  // Codes may be empty; an empty one is never found.
  explicit AhoCorasickMatcher(std::vector<std::string> codes);

  const std::vector<std::string>& Codes() const override { return codes_; }
  std::size_t LongestCode() const override { return longest_; }
  std::int64_t FindAny(const char* data, std::size_t size, Scratch& scratch) const override;
  bool FindEach(const char* data, std::size_t size, std::size_t seen, MatchSink& sink,
                Scratch& scratch) const override;

  static constexpr std::size_t PrefixLength = 12;

 private:
  // Runs the automaton over data; at each whole occurrence ending past seen calls found(code,
  // start) and stops when it returns false. False when stopped.
  template <typename Found>
  bool Run(const char* data, std::size_t size, std::size_t seen, Found&& found) const;
  void Build();

  static constexpr std::uint32_t HitBit = 0x80000000u;  // the state ends some code's prefix

  std::vector<std::string> codes_;
  std::size_t longest_ = 0;
  std::size_t classCount_ = 1;
  std::uint8_t classOf_[256] = {};  // bytes no prefix holds share class 0
  // next_[state * classCount_ + class]: the next state, HitBit set where it ends a prefix.
  std::vector<std::uint32_t> next_;
  // The codes whose prefix ends at each state, its proper suffixes' included.
  std::vector<std::vector<std::uint32_t>> hits_;
};

}  // namespace pagescour
