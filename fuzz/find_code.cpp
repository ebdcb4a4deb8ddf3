// FindCode's search, piece by piece through a file, against the plain search: the first
// offset must agree for any code, content, read-piece size and short-read pattern, so a
// match lying across a piece boundary is never missed or misplaced. A read shorter than asked
// is the end to the search, as it is for a local regular file: the plain search sees what the
// reads gave up to the first short one.

#include <algorithm>
#include <cstring>

#include "engine/Infection.h"
#include "engine/match/CodeSearcher.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/MemoryFile.h"

namespace {

using pagescour::testing::MemoryFile;

using pagescour::fuzz::InputReader;

// The search as first written: every start, byte by byte, first mismatch ends the compare.
std::int64_t PlainSearch(const std::string& code, const std::string& content) {
  if (code.empty() || content.size() < code.size()) return -1;
  for (std::size_t p = 0; p + code.size() <= content.size(); ++p) {
    std::size_t i = 0;
    while (i < code.size() && content[p + i] == code[i]) ++i;
    if (i == code.size()) return static_cast<std::int64_t>(p);
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  const std::uint8_t shape = input.Byte();
  const std::size_t piece = 1 + shape % 64;
  const std::size_t mostPerRead = 1 + input.Byte() % 97;
  const std::size_t codeLength = input.Byte() % 40;
  const std::string code = input.Bytes(codeLength);
  std::string content = input.Rest();
  // Half the inputs get the code planted, so matches are common and land on every offset.
  if ((shape & 0x80) != 0 && !code.empty()) {
    const std::size_t at = content.empty() ? 0 : (shape * 131u + content.size()) % content.size();
    content.insert(at, code);
  }

  const std::int64_t expected = PlainSearch(code, content);
  FUZZ_CHECK(pagescour::CodeSearcher(code).Find(content.data(), content.size()) == expected);
  MemoryFile file(content, mostPerRead);
  pagescour::Scratch scratch;
  // Every read asks for a whole piece, or for less only once the size is known.
  const bool firstReadShort = mostPerRead < std::max(piece, code.size());
  const std::int64_t expectedRead =
      firstReadShort ? PlainSearch(code, content.substr(0, mostPerRead)) : expected;
  FUZZ_CHECK(pagescour::SearchPage(file, pagescour::CodeSearcher(code), scratch, piece).FoundAt() ==
             expectedRead);
  return 0;
}
