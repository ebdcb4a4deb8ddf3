#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagescour {

// Finds a code in memory. Built once per scan, used for every piece of every file by every
// thread of the scan; it changes nothing while it searches.
// Candidates are the positions where two well-chosen bytes of the code both match, tested
// sixteen at a time; only they are compared in full.
class CodeSearcher {
 public:
  explicit CodeSearcher(std::string_view code);

  // The offset of the first whole match inside data, or -1. An empty code is never found.
  std::int64_t Find(const char* data, std::size_t size) const;

  const std::string& Code() const { return code_; }

 private:
  std::int64_t FindPlain(const char* data, std::size_t from, std::size_t last) const;

  std::string code_;
  std::size_t firstAnchor_ = 0;  // offsets in the code of the two bytes tested first
  std::size_t secondAnchor_ = 0;
};

}  // namespace pagescour
