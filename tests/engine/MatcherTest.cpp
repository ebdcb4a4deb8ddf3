// The matchers of several codes against the plain search: every occurrence of every code, in
// every matcher this build has, and what a repair removes, for every piece size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/CodeMatcher.h"
#include "engine/Removal.h"
#include "engine/Scratch.h"
#include "engine/match/AhoCorasick.h"
#include "engine/match/CodeSearcher.h"
#include "engine/match/GramFilter.h"
#include "engine/match/MultiLiteral.h"
#include "tests/support/MemoryFile.h"

namespace pagescour {
namespace {

using pagescour::testing::MemoryFile;

using Occurrence = std::pair<std::size_t, std::size_t>;  // code, start
using Codes = std::vector<std::string>;

// Every matcher of several codes this build has: the portable one, and the build's own.
const std::vector<std::pair<std::string, std::function<std::unique_ptr<CodeMatcher>(Codes)>>>
    Matchers = {
        {"Aho-Corasick", [](Codes codes) { return std::make_unique<AhoCorasickMatcher>(codes); }},
        {MultiLiteralMatcherName(), [](Codes codes) { return MakeMultiLiteralMatcher(codes); }},
        {"MakeMatcher", [](Codes codes) { return MakeMatcher(codes); }},
};

std::set<Occurrence> Reference(const std::string& data, const Codes& codes, std::size_t seen) {
  std::set<Occurrence> found;
  for (std::size_t code = 0; code < codes.size(); ++code) {
    if (codes[code].empty()) continue;
    for (std::size_t at = data.find(codes[code]); at != std::string::npos;
         at = data.find(codes[code], at + 1)) {
      if (at + codes[code].size() > seen) found.insert({code, at});
    }
  }
  return found;
}

class Collect final : public MatchSink {
 public:
  bool Found(std::size_t code, std::size_t start) override {
    // Each code's occurrences come in order: what Findings relies on.
    EXPECT_TRUE(last_.find(code) == last_.end() || last_[code] < start) << code << " " << start;
    last_[code] = start;
    all.insert({code, start});
    return true;
  }
  std::set<Occurrence> all;

 private:
  std::map<std::size_t, std::size_t> last_;
};

std::string Random(std::mt19937& random, const std::string& alphabet, std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
  return text;
}

TEST(Matchers, FindEveryOccurrenceOfEveryCodeAsThePlainSearchDoes) {
  std::mt19937 random(20261215);
  const std::string alphabets[] = {"ab", "abc", std::string("<>\0\xff", 4), "<script> =\"/"};
  for (const auto& [name, make] : Matchers) {
    for (const std::string& alphabet : alphabets) {
      for (int round = 0; round < 400; ++round) {
        Codes codes;
        const std::size_t count = 2 + random() % 4;
        // Lengths on both sides of the Aho-Corasick prefix, which is then compared in full.
        for (std::size_t i = 0; i < count; ++i)
          codes.push_back(Random(random, alphabet, 1 + random() % 16));
        const std::string data = Random(random, alphabet, random() % 120);
        const std::size_t seen = random() % 4 == 0 ? random() % (data.size() + 1) : 0;
        const std::unique_ptr<CodeMatcher> matcher = make(codes);
        Scratch scratch;
        Collect collect;
        EXPECT_TRUE(matcher->FindEach(data.data(), data.size(), seen, collect, scratch));
        const std::set<Occurrence> expected = Reference(data, codes, seen);
        ASSERT_EQ(collect.all, expected) << name << " data '" << data << "' seen " << seen;
        const std::int64_t any = matcher->FindAny(data.data(), data.size(), scratch);
        const std::set<Occurrence> all = Reference(data, codes, 0);
        if (all.empty()) {
          EXPECT_EQ(any, -1) << name;
        } else {
          EXPECT_TRUE(std::any_of(
              all.begin(), all.end(),
              [&](const Occurrence& o) { return static_cast<std::int64_t>(o.second) == any; }))
              << name << " data '" << data << "' any " << any;
        }
      }
    }
  }
}

// Detection through the sampled windows finds an occurrence exactly when there is one, at
// every alignment, whatever the codes' lengths from the shortest it takes.
TEST(GramFilter, FindsAnOccurrenceExactlyWhenThereIsOne) {
  std::mt19937 random(4711);
  for (const std::string alphabet : {"ab", "<script>", "abcdefghijklmnopqrstuvwxyz%.0123"}) {
    for (int round = 0; round < 500; ++round) {
      Codes codes;
      const std::size_t count = 2 + random() % 5;
      for (std::size_t i = 0; i < count; ++i) {
        codes.push_back(Random(random, alphabet, GramFilterMatcher::ShortestCode + random() % 30));
      }
      std::string data = Random(random, alphabet, random() % 200);
      if (random() % 2 == 0) data.insert(random() % (data.size() + 1), codes[random() % count]);
      const std::unique_ptr<CodeMatcher> matcher =
          GramFilterMatcher::Wrap(std::make_unique<AhoCorasickMatcher>(codes));
      ASSERT_NE(dynamic_cast<GramFilterMatcher*>(matcher.get()), nullptr);
      Scratch scratch;
      const std::set<Occurrence> all = Reference(data, codes, 0);
      const std::int64_t any = matcher->FindAny(data.data(), data.size(), scratch);
      if (all.empty()) {
        ASSERT_EQ(any, -1) << data;
      } else {
        ASSERT_TRUE(std::any_of(
            all.begin(), all.end(),
            [&](const Occurrence& o) { return static_cast<std::int64_t>(o.second) == any; }))
            << data << " any " << any;
      }
    }
  }
  // A code shorter than that leaves the inner matcher alone.
  const std::unique_ptr<CodeMatcher> short_ = GramFilterMatcher::Wrap(
      std::make_unique<AhoCorasickMatcher>(Codes{"<iframe>", "<script src=x></script>"}));
  EXPECT_EQ(dynamic_cast<GramFilterMatcher*>(short_.get()), nullptr);
}

TEST(Matchers, LongCodesCodesWithinCodesAndRepeatedCodes) {
  const std::string longCode = "<script src=\"http://bad.example/" + std::string(300, 'x') + "\">";
  const Codes codes = {longCode, "bad.example", "<script", "bad.example", std::string("\0\0", 2)};
  const std::string data = "..." + longCode + std::string("\0\0\0", 3) + "<script<script";
  for (const auto& [name, make] : Matchers) {
    const std::unique_ptr<CodeMatcher> matcher = make(codes);
    EXPECT_EQ(matcher->LongestCode(), longCode.size()) << name;
    EXPECT_EQ(matcher->Codes(), codes) << name;
    Scratch scratch;
    Collect collect;
    matcher->FindEach(data.data(), data.size(), 0, collect, scratch);
    EXPECT_EQ(collect.all, Reference(data, codes, 0)) << name;
  }
}

// Found by the fuzz target in Vectorscan 5.4.9, which missed "a\x04" ending at the very end
// of buffers of 18 to 32 bytes beside these two longer codes; Hyperscan 5.4.0 finds it.
TEST(Matchers, AnOccurrenceAtTheVeryEndOfTheData) {
  const Codes codes = {std::string(12, '*') + std::string(7, '\xff'), "a\x04",
                       "\x04\xae\xae\x14\xff"};
  for (const auto& [name, make] : Matchers) {
    const std::unique_ptr<CodeMatcher> matcher = make(codes);
    for (std::size_t before = 0; before < 40; ++before) {
      const std::string data = std::string(before, '\xff') + "a\x04";
      Scratch scratch;
      EXPECT_EQ(matcher->FindAny(data.data(), data.size(), scratch),
                static_cast<std::int64_t>(before))
          << name << " " << data.size();
      Collect collect;
      matcher->FindEach(data.data(), data.size(), 0, collect, scratch);
      EXPECT_EQ(collect.all, (std::set<Occurrence>{{1, before}})) << name << " " << data.size();
    }
  }
}

// Found by the fuzz target in Vectorscan 5.4.9, which missed a one-byte code beside a
// two-byte one that starts with it, after some 64 bytes of other bytes.
TEST(Matchers, AOneByteCodeBesideALongerOneWithTheSameStart) {
  for (const auto& [name, make] : Matchers) {
    const std::unique_ptr<CodeMatcher> matcher = make({"<", "<a"});
    for (std::size_t before = 0; before < 150; before += 7) {
      const std::string data = std::string(before, 'x') + "<yy";
      Scratch scratch;
      EXPECT_EQ(matcher->FindAny(data.data(), data.size(), scratch),
                static_cast<std::int64_t>(before))
          << name << " " << before;
      Collect collect;
      matcher->FindEach(data.data(), data.size(), 0, collect, scratch);
      EXPECT_EQ(collect.all, (std::set<Occurrence>{{0, before}})) << name << " " << before;
    }
  }
}

TEST(Matchers, TheOneCodeSearchIsTheMatcherOfOneCode) {
  const std::unique_ptr<CodeMatcher> matcher = MakeMatcher({"<iframe>"});
  ASSERT_NE(dynamic_cast<CodeSearcher*>(matcher.get()), nullptr);
  Scratch scratch;
  EXPECT_EQ(matcher->FindAny("ab<iframe><iframe>", 18, scratch), 2);
  EXPECT_EQ(MakeMatcher({""})->FindAny("abc", 3, scratch), -1);
}

// What a repair removes, computed the plain way: per code its first occurrence, or every one
// that starts at or after the end of the one taken before; then the union.
Findings ReferenceFindings(const std::string& data, const Codes& codes, Occurrences occurrences) {
  Findings findings;
  std::vector<ByteRange> ranges;
  for (std::size_t code = 0; code < codes.size(); ++code) {
    std::size_t at = data.find(codes[code]);
    if (codes[code].empty() || at == std::string::npos) continue;
    findings.codes.push_back(code);
    while (at != std::string::npos) {
      ranges.push_back({at, codes[code].size()});
      if (occurrences == Occurrences::First) break;
      at = data.find(codes[code], at + codes[code].size());
    }
  }
  // The union, overlapping ranges merged, touching ones apart.
  std::sort(ranges.begin(), ranges.end(), [](auto& a, auto& b) {
    return a.offset < b.offset || (a.offset == b.offset && a.length > b.length);
  });
  for (const ByteRange& range : ranges) {
    if (!findings.removed.empty() && range.offset < findings.removed.back().End()) {
      findings.removed.back().length =
          std::max(findings.removed.back().End(), range.End()) - findings.removed.back().offset;
    } else {
      findings.removed.push_back(range);
    }
  }
  return findings;
}

std::uint64_t Bytes(const std::vector<ByteRange>& ranges) {
  std::uint64_t bytes = 0;
  for (const ByteRange& range : ranges) bytes += range.length;
  return bytes;
}

// The data without the ranges (ascending, apart), as a repair leaves it.
std::string Without(const std::string& data, const std::vector<ByteRange>& ranges) {
  std::string left;
  std::size_t at = 0;
  for (const ByteRange& range : ranges) {
    left += data.substr(at, range.offset - at);
    at = range.End();
  }
  return left + data.substr(at);
}

// Everything the file gives from its first byte, asked for step bytes at a time.
std::string ReadAll(fs::ReadableFile& file, std::size_t step) {
  std::string all;
  std::vector<char> buffer(step);
  if (!file.Rewind()) return "(no rewind)";
  for (std::int64_t got; (got = file.Read(buffer.data(), step)) != 0;) {
    if (got < 0) return all + "(read failed)";
    all.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return all;
}

// What a repair writes, through the ranges counted rather than listed, and the copy that finds
// them again as it reads.
void ExpectTheCountedWayAgrees(const std::string& data, const CodeMatcher& matcher,
                               Occurrences occurrences, std::size_t piece, const Findings& expected,
                               std::mt19937& random) {
  MemoryFile file(data, 1 + random() % 9);
  Scratch scratch;
  Findings counted;
  ASSERT_TRUE(
      FindRemovals(file, matcher, occurrences, scratch, piece, counted, RemovedRanges::Counted));
  EXPECT_EQ(counted.codes, expected.codes);
  EXPECT_TRUE(counted.removed.empty());
  ASSERT_EQ(counted.removedBytes, Bytes(expected.removed));
  WithoutRemovals cleaned(file, matcher, occurrences, scratch, piece, counted.removedBytes);
  const std::string left = Without(data, expected.removed);
  ASSERT_NE(cleaned.Info(), nullptr);
  EXPECT_EQ(cleaned.Info()->identity.size, left.size());
  EXPECT_EQ(ReadAll(cleaned, 1 + random() % 7), left);
  // Read again from the first byte, as a copy that starts over does, in larger steps.
  EXPECT_EQ(ReadAll(cleaned, 4096), left);
}

TEST(FindRemovals, AgreesWithThePlainWayForEveryPieceSize) {
  std::mt19937 random(17);
  for (const auto& [name, make] : Matchers) {
    for (int round = 0; round < 300; ++round) {
      Codes codes;
      const std::size_t count = 1 + random() % 4;
      for (std::size_t i = 0; i < count; ++i)
        codes.push_back(Random(random, "ab<>", 1 + random() % 6));
      std::string data = Random(random, "ab<>.", random() % 80);
      // Plant a code or two, three times over, so that every case is common.
      for (int plant = 0; plant < 3; ++plant) {
        data.insert(random() % (data.size() + 1), codes[random() % codes.size()]);
      }
      const std::unique_ptr<CodeMatcher> matcher = make(codes);
      for (const Occurrences occurrences : {Occurrences::First, Occurrences::Every}) {
        const Findings expected = ReferenceFindings(data, codes, occurrences);
        for (const std::size_t piece : {1u, 2u, 3u, 7u, 16u, 1u << 20}) {
          MemoryFile file(data, 1 + random() % 9);
          Scratch scratch;
          Findings found;
          ASSERT_TRUE(FindRemovals(file, *matcher, occurrences, scratch, piece, found));
          ASSERT_EQ(found.codes, expected.codes) << name << " '" << data << "' piece " << piece;
          ASSERT_EQ(found.removed, expected.removed) << name << " '" << data << "' piece " << piece;
          ASSERT_EQ(found.removedBytes, Bytes(expected.removed));
          SCOPED_TRACE(name + " '" + data + "' piece " + std::to_string(piece));
          ExpectTheCountedWayAgrees(data, *matcher, occurrences, piece, expected, random);
        }
      }
    }
  }
}

// Long codes of two letters overlap everywhere, and carry more than a word of the removal mask
// from one piece to the next.
TEST(WithoutRemovals, LeavesOutWhatARepairRemovesWhateverThePieces) {
  std::mt19937 random(29);
  for (int round = 0; round < 40; ++round) {
    Codes codes;
    const std::size_t count = 1 + random() % 3;
    for (std::size_t i = 0; i < count; ++i)
      codes.push_back(Random(random, "ab", 1 + random() % 90));
    std::string data = Random(random, "aab", random() % 1500);
    for (int plant = 0; plant < 6; ++plant) {
      data.insert(random() % (data.size() + 1), codes[random() % codes.size()]);
    }
    for (const auto& [name, make] : Matchers) {
      const std::unique_ptr<CodeMatcher> matcher = make(codes);
      for (const Occurrences occurrences : {Occurrences::First, Occurrences::Every}) {
        const Findings expected = ReferenceFindings(data, codes, occurrences);
        for (const std::size_t piece : {1u, 63u, 64u, 65u, 200u, 1u << 20}) {
          SCOPED_TRACE(name + " round " + std::to_string(round) + " piece " +
                       std::to_string(piece));
          ExpectTheCountedWayAgrees(data, *matcher, occurrences, piece, expected, random);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(FindRemovals, OverlappingCodesAreRemovedAsTheirUnion) {
  const Codes codes = {"<script>evil", "evil</script>", "<p>"};
  const std::string data = "<p>a<script>evil</script>b<script>evil</script>";
  for (const auto& [name, make] : Matchers) {
    const std::unique_ptr<CodeMatcher> matcher = make(codes);
    for (const auto& [occurrences, removed] :
         std::vector<std::pair<Occurrences, std::vector<ByteRange>>>{
             {Occurrences::First, {{0, 3}, {4, 21}}},
             {Occurrences::Every, {{0, 3}, {4, 21}, {26, 21}}}}) {
      MemoryFile file(data);
      Scratch scratch;
      Findings found;
      ASSERT_TRUE(FindRemovals(file, *matcher, occurrences, scratch, 5, found));
      EXPECT_EQ(found.codes, (std::vector<std::size_t>{0, 1, 2})) << name;
      EXPECT_EQ(found.removed, removed) << name;
    }
  }
}

TEST(FindRemovals, EveryTakesNonOverlappingOccurrencesLeftmostFirst) {
  // "aaaaa" holds "aa" at 0, 1, 2 and 3: the repair takes 0 and 2, which touch and stay apart.
  const std::unique_ptr<CodeMatcher> matcher = MakeMatcher({"aa"});
  MemoryFile file("aaaaa");
  Scratch scratch;
  Findings found;
  ASSERT_TRUE(FindRemovals(file, *matcher, Occurrences::Every, scratch, 2, found));
  EXPECT_EQ(found.removed, (std::vector<ByteRange>{{0, 2}, {2, 2}}));
  EXPECT_EQ(found.removedBytes, 4u);
}

TEST(SameBytesWithout, ComparesAFileWithAnotherLessSomeRanges) {
  MemoryFile backup("<p>X<script>Y</script>Z");
  MemoryFile cleaned("<p>XZ");
  MemoryFile edited("<p>xZ");
  const std::vector<ByteRange> ranges = {{4, 18}};
  EXPECT_TRUE(SameBytesWithout(cleaned, backup, ranges, 3));
  EXPECT_FALSE(SameBytesWithout(edited, backup, ranges, 3));
  EXPECT_FALSE(SameBytesWithout(cleaned, backup, {}, 3));
  MemoryFile same("<p>X<script>Y</script>Z");
  EXPECT_TRUE(SameBytesWithout(same, backup, {}, 2));
}

}  // namespace
}  // namespace pagescour
