#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CodeMatcher.h"

namespace pagescour {

// Finds one code in memory: the matcher of a scan with one code. Built once per scan, used for
// every piece of every file by every thread of the scan; it changes nothing while it searches.
// Candidates are the positions where two well-chosen bytes of the code both match, tested
// sixteen at a time; only they are compared in full.
class CodeSearcher final : public CodeMatcher {
 public:
  explicit CodeSearcher(std::string_view code);

  // The offset of the first whole match inside data, or -1. An empty code is never found.
  std::int64_t Find(const char* data, std::size_t size) const;

  const std::vector<std::string>& Codes() const override { return codes_; }
  std::size_t LongestCode() const override { return code_.size(); }
  std::int64_t FindAny(const char* data, std::size_t size, Scratch&) const override {
    return Find(data, size);
  }
  bool FindEach(const char* data, std::size_t size, std::size_t seen, MatchSink& sink,
                Scratch& scratch) const override;

 private:
  std::int64_t FindPlain(const char* data, std::size_t from, std::size_t last) const;

  std::string code_;
  std::vector<std::string> codes_;  // the one code, as Codes() gives it
  std::size_t firstAnchor_ = 0;     // offsets in the code of the two bytes tested first
  std::size_t secondAnchor_ = 0;
};

}  // namespace pagescour
