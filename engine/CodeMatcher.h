#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pagescour {

class Scratch;

// Hears of the occurrences a matcher finds, in no promised order.
class MatchSink {
 public:
  virtual ~MatchSink() = default;
  // An occurrence of the code numbered code (from 0) starting at start; false ends the search.
  virtual bool Found(std::size_t code, std::size_t start) = 0;
};

// Finds one or several codes in memory. Built once per scan and shared by its threads; it
// changes nothing while it searches, and keeps what it needs per thread in their Scratch.
// Every implementation finds exactly the same occurrences: only their cost differs.
class CodeMatcher {
 public:
  virtual ~CodeMatcher() = default;

  // The codes in the order they were given.
  virtual const std::vector<std::string>& Codes() const = 0;
  // Bytes of the longest code: a search in pieces carries one less than this over.
  virtual std::size_t LongestCode() const = 0;
  // The start of an occurrence of some code wholly inside data, or -1; with one code, the
  // first. An empty code is never found.
  virtual std::int64_t FindAny(const char* data, std::size_t size, Scratch& scratch) const = 0;
  // Tells sink of every occurrence of every code wholly inside data that ends past its first
  // seen bytes (those ended the last piece and were searched with it), overlapping ones
  // included. False when the sink ended the search.
  virtual bool FindEach(const char* data, std::size_t size, std::size_t seen, MatchSink& sink,
                        Scratch& scratch) const = 0;
};

// The matcher for these codes: the one-code search for one, a multi-literal matcher for
// several (Hyperscan where the build has it, Aho-Corasick elsewhere).
std::unique_ptr<CodeMatcher> MakeMatcher(const std::vector<std::string>& codes);

}  // namespace pagescour
