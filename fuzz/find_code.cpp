// FindCode's search, piece by piece through a file, against the plain search: the first
// offset must agree for any code, content, read-piece size and short-read pattern, so a
// match lying across a piece boundary is never missed or misplaced.

#include <algorithm>
#include <cstring>

#include "engine/CodeSearcher.h"
#include "engine/Infection.h"
#include "fuzz/FuzzCheck.h"

namespace {

using pagescour::fuzz::InputReader;

// A file in memory whose reads return at most a few bytes each, as a pipe or a slow disk may.
class MemoryFile final : public pagescour::fs::ReadableFile {
 public:
  MemoryFile(std::string content, std::size_t mostPerRead)
      : content_(std::move(content)), mostPerRead_(mostPerRead) {
    info_.identity.size = content_.size();
  }
  const pagescour::fs::FileInfo& Info() const override { return info_; }
  std::int64_t Read(char* buffer, std::size_t size) override {
    if (closed_) return -1;
    const std::size_t count = std::min({size, mostPerRead_, content_.size() - position_});
    std::memcpy(buffer, content_.data() + position_, count);
    position_ += count;
    return static_cast<std::int64_t>(count);
  }
  bool Rewind() override {
    position_ = 0;
    return true;
  }
  void Close() override { closed_ = true; }
  // Nobody else writes a buffer in memory.
  bool WatchForWriters() override { return true; }
  bool WriterCameIn() const override { return false; }
  bool ReadExtendedAttributes(pagescour::fs::ExtendedAttributes&) override { return true; }

 private:
  std::string content_;
  std::size_t mostPerRead_;
  std::size_t position_ = 0;
  bool closed_ = false;
  pagescour::fs::FileInfo info_;
};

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
  FUZZ_CHECK(pagescour::FindCodeIn(file, pagescour::CodeSearcher(code), scratch, piece) ==
             expected);
  return 0;
}
