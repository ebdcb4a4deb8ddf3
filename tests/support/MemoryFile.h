#pragma once

// A file held in memory, for searches that need no disk. Each read returns at most
// mostPerRead bytes, so a caller can put a match across any split of the reads; a page test
// takes a read shorter than asked for the end, as a local regular file gives one only there.
// The content is not copied: it must outlive the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/fs/FileSystem.h"

namespace pagescour::testing {

class MemoryFile final : public fs::ReadableFile {
 public:
  explicit MemoryFile(std::string_view content, std::size_t mostPerRead = std::size_t{1} << 20)
      : content_(content), mostPerRead_(mostPerRead) {
    info_.identity.size = content_.size();
  }
  const fs::FileInfo* Info() const override { return &info_; }
  fs::ErrorNumber InfoFailure() const override { return 0; }
  std::int64_t Read(char* buffer, std::size_t size) override {
    if (closed_) return -1;
    const std::size_t count = std::min({size, mostPerRead_, content_.size() - position_});
    std::memcpy(buffer, content_.data() + position_, count);
    position_ += count;
    return static_cast<std::int64_t>(count);
  }
  fs::Result Rewind() override {
    position_ = 0;
    return fs::Result::Done();
  }
  void Close() override { closed_ = true; }
  // Nobody else writes a buffer in memory, and it carries nothing besides its bytes.
  fs::Result WatchForWriters() override { return fs::Result::Done(); }
  bool WriterCameIn() const override { return false; }
  fs::Result ReadExtendedAttributes(fs::ExtendedAttributes&) override { return fs::Result::Done(); }

 private:
  std::string_view content_;
  std::size_t mostPerRead_;
  std::size_t position_ = 0;
  bool closed_ = false;
  fs::FileInfo info_;
};

}  // namespace pagescour::testing
