// What a repair removes with several codes, piece by piece through a file, against the plain
// search: each code's first (or every non-overlapping) occurrence, merged where they overlap,
// must agree for any codes, content, piece size and short-read pattern, with the build's
// matcher of several codes (Hyperscan on Linux) and the portable Aho-Corasick one alike.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/CodeMatcher.h"
#include "engine/Removal.h"
#include "engine/match/AhoCorasick.h"
#include "engine/match/GramFilter.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/MemoryFile.h"

namespace {

using pagescour::testing::MemoryFile;

using pagescour::ByteRange;
using pagescour::Findings;
using pagescour::Occurrences;
using pagescour::fuzz::InputReader;

// Per code its first occurrence, or every one that starts where the last one taken ended or
// later; then the union, touching ranges apart.
Findings PlainFindings(const std::string& data, const std::vector<std::string>& codes,
                       Occurrences occurrences) {
  Findings findings;
  std::vector<ByteRange> ranges;
  for (std::size_t code = 0; code < codes.size(); ++code) {
    std::size_t at = codes[code].empty() ? std::string::npos : data.find(codes[code]);
    if (at != std::string::npos) findings.codes.push_back(code);
    for (; at != std::string::npos; at = data.find(codes[code], at + codes[code].size())) {
      ranges.push_back({at, codes[code].size()});
      if (occurrences == Occurrences::First) break;
    }
  }
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) {
    return a.offset < b.offset || (a.offset == b.offset && a.length > b.length);
  });
  for (const ByteRange& range : ranges) {
    if (!findings.removed.empty() && range.offset < findings.removed.back().End()) {
      ByteRange& last = findings.removed.back();
      last.length = std::max(last.End(), range.End()) - last.offset;
    } else {
      findings.removed.push_back(range);
    }
  }
  return findings;
}

// The data without the ranges, as a repair leaves it.
std::string Without(const std::string& data, const std::vector<ByteRange>& ranges) {
  std::string left;
  std::size_t at = 0;
  for (const ByteRange& range : ranges) {
    left.append(data, at, range.offset - at);
    at = range.End();
  }
  return left.append(data, at);
}

// Everything the file gives from its first byte, asked for step bytes at a time.
std::string ReadAll(pagescour::fs::ReadableFile& file, std::size_t step) {
  std::string all;
  std::vector<char> buffer(step);
  if (!file.Rewind()) return "(no rewind)";
  for (std::int64_t got; (got = file.Read(buffer.data(), step)) > 0;) {
    all.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  const std::uint8_t shape = input.Byte();
  const std::size_t piece = 1 + shape % 32;
  const Occurrences occurrences = (shape & 0x40) != 0 ? Occurrences::Every : Occurrences::First;
  const std::size_t mostPerRead = 1 + input.Byte() % 97;
  std::vector<std::string> codes(1 + input.Byte() % 4);
  for (std::string& code : codes) code = input.Bytes(1 + input.Byte() % 24);
  std::string content = input.Rest();
  // Most inputs get codes planted, so occurrences are common and overlap.
  if ((shape & 0x80) != 0) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const std::size_t at = content.empty() ? 0 : (shape * 131u + i * 17u) % content.size();
      content.insert(at, codes[i]);
    }
  }

  const Findings expected = PlainFindings(content, codes, occurrences);
  const std::unique_ptr<pagescour::CodeMatcher> matchers[] = {
      pagescour::MakeMatcher(codes), std::make_unique<pagescour::AhoCorasickMatcher>(codes)};
  const std::unique_ptr<pagescour::CodeMatcher> filtered =
      pagescour::GramFilterMatcher::Wrap(std::make_unique<pagescour::AhoCorasickMatcher>(codes));
  // Detection: an occurrence exactly when there is one, and a real one.
  for (const auto* matcher : {matchers[0].get(), matchers[1].get(), filtered.get()}) {
    pagescour::Scratch scratch;
    const std::int64_t any = matcher->FindAny(content.data(), content.size(), scratch);
    FUZZ_CHECK((any >= 0) == !expected.codes.empty());
    if (any >= 0) {
      bool real = false;
      for (const std::string& code : codes) {
        real = real || content.compare(static_cast<std::size_t>(any), code.size(), code) == 0;
      }
      FUZZ_CHECK(real);
    }
  }
  for (const auto& matcher : matchers) {
    MemoryFile file(content, mostPerRead);
    pagescour::Scratch scratch;
    Findings found;
    FUZZ_CHECK(pagescour::FindRemovals(file, *matcher, occurrences, scratch, piece, found));
    FUZZ_CHECK(found.codes == expected.codes);
    FUZZ_CHECK(found.removed == expected.removed);
    // The repair's way: the bytes only counted, then the copy that finds them again.
    Findings counted;
    FUZZ_CHECK(file.Rewind());
    FUZZ_CHECK(pagescour::FindRemovals(file, *matcher, occurrences, scratch, piece, counted,
                                       pagescour::RemovedRanges::Counted));
    FUZZ_CHECK(counted.codes == expected.codes);
    pagescour::WithoutRemovals cleaned(file, *matcher, occurrences, scratch, piece,
                                       counted.removedBytes);
    FUZZ_CHECK(ReadAll(cleaned, mostPerRead) == Without(content, expected.removed));
  }
  return 0;
}
