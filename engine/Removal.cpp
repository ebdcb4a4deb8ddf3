#include "engine/Removal.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace pagescour {
namespace {

// Collects each code's occurrences as a repair removes them. A matcher tells each code's
// occurrences in order, so the first one told is the first, and an occurrence that starts
// before the end of the last one taken overlaps it.
class RemovalSink final : public MatchSink {
 public:
  RemovalSink(const CodeMatcher& matcher, Occurrences occurrences)
      : codes_(matcher.Codes()), occurrences_(occurrences), takenEnd_(codes_.size()) {}

  void StartPiece(std::uint64_t pieceOffset) { pieceOffset_ = pieceOffset; }

  bool Found(std::size_t code, std::size_t start) override {
    const std::uint64_t offset = pieceOffset_ + start;
    std::optional<std::uint64_t>& end = takenEnd_[code];
    if (occurrences_ == Occurrences::First) {
      if (end) return true;
      ++codesFound_;
    } else if (end && offset < *end) {
      return true;
    } else if (!end) {
      ++codesFound_;
    }
    end = offset + codes_[code].size();
    ranges_.push_back({offset, codes_[code].size()});
    return !AllFirstsFound();
  }

  bool AllFirstsFound() const {
    return occurrences_ == Occurrences::First && codesFound_ == codes_.size();
  }

  Findings Take() {
    Findings findings;
    for (std::size_t code = 0; code < takenEnd_.size(); ++code) {
      if (takenEnd_[code]) findings.codes.push_back(code);
    }
    findings.removed = MergeOverlapping(std::move(ranges_));
    return findings;
  }

 private:
  const std::vector<std::string>& codes_;
  const Occurrences occurrences_;
  std::vector<std::optional<std::uint64_t>> takenEnd_;  // per code: end of the last one taken
  std::size_t codesFound_ = 0;
  std::uint64_t pieceOffset_ = 0;
  std::vector<ByteRange> ranges_;
};

// Reads count bytes and writes them to "to", or drops them when there is no "to".
bool Transfer(fs::ReadableFile& from, fs::WritableFile* to, std::uint64_t count,
              std::vector<char>& buffer) {
  while (count > 0) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count));
    if (ReadFully(from, buffer.data(), wanted) != static_cast<std::int64_t>(wanted)) return false;
    if (to != nullptr && !to->Write(buffer.data(), wanted)) return false;
    count -= wanted;
  }
  return true;
}

// Whether the next count bytes of both files are the same.
bool SameNext(fs::ReadableFile& one, fs::ReadableFile& other, std::uint64_t count,
              std::vector<char>& mine, std::vector<char>& theirs) {
  while (count > 0) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(mine.size(), count));
    if (ReadFully(one, mine.data(), wanted) != static_cast<std::int64_t>(wanted) ||
        ReadFully(other, theirs.data(), wanted) != static_cast<std::int64_t>(wanted) ||
        std::memcmp(mine.data(), theirs.data(), wanted) != 0) {
      return false;
    }
    count -= wanted;
  }
  return true;
}

}  // namespace

std::uint64_t Findings::RemovedBytes() const {
  std::uint64_t total = 0;
  for (const ByteRange& range : removed) total += range.length;
  return total;
}

std::vector<ByteRange> MergeOverlapping(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) {
    return a.offset < b.offset || (a.offset == b.offset && a.length > b.length);
  });
  std::vector<ByteRange> merged;
  for (const ByteRange& range : ranges) {
    if (!merged.empty() && range.offset < merged.back().End()) {
      const std::uint64_t end = std::max(merged.back().End(), range.End());
      merged.back().length = end - merged.back().offset;
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

bool FindRemovals(fs::ReadableFile& file, const CodeMatcher& matcher, Occurrences occurrences,
                  Scratch& scratch, std::size_t pieceSize, Findings& findings) {
  RemovalSink sink(matcher, occurrences);
  const std::size_t longest = matcher.LongestCode();
  const std::size_t overlap = longest == 0 ? 0 : longest - 1;
  // A piece always holds at least one whole code, so every occurrence lies whole in one.
  const std::size_t piece = std::max(pieceSize, longest);
  const fs::FileInfo* info = file.Info();
  if (info == nullptr) return false;
  std::vector<char>& buffer = scratch.Buffer(piece + overlap);

  std::uint64_t remaining = info->identity.size;
  std::uint64_t bufferOffset = 0;  // file offset of buffer[0]
  std::size_t held = 0;            // bytes carried over from the last piece
  while (remaining > 0 && longest > 0 && !sink.AllFirstsFound()) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece, remaining));
    const std::int64_t got = ReadFully(file, buffer.data() + held, wanted);
    if (got < 0) return false;
    const std::size_t seen = held;
    held += static_cast<std::size_t>(got);
    sink.StartPiece(bufferOffset);
    matcher.FindEach(buffer.data(), held, seen, sink, scratch);
    // A file that shrank since it was opened ends early; the repair notices the change.
    if (static_cast<std::size_t>(got) < wanted) break;
    remaining -= static_cast<std::uint64_t>(got);
    const std::size_t keep = std::min(held, overlap);
    std::memmove(buffer.data(), buffer.data() + held - keep, keep);
    bufferOffset += held - keep;
    held = keep;
  }
  findings = sink.Take();
  return true;
}

bool CopyWithout(fs::ReadableFile& from, fs::WritableFile& to, const std::vector<ByteRange>& ranges,
                 Scratch& scratch, std::size_t pieceSize) {
  const fs::FileInfo* info = from.Info();
  if (info == nullptr || !from.Rewind()) return false;
  const std::uint64_t size = info->identity.size;
  std::vector<char>& buffer = scratch.Buffer(pieceSize);
  std::uint64_t at = 0;
  for (const ByteRange& range : ranges) {
    if (range.offset < at || range.End() > size) return false;
    if (!Transfer(from, &to, range.offset - at, buffer) ||
        !Transfer(from, nullptr, range.length, buffer)) {
      return false;
    }
    at = range.End();
  }
  return Transfer(from, &to, size - at, buffer);
}

bool SameBytesWithout(fs::ReadableFile& file, fs::ReadableFile& other,
                      const std::vector<ByteRange>& ranges, std::size_t pieceSize) {
  std::uint64_t removed = 0;
  for (const ByteRange& range : ranges) removed += range.length;
  const fs::FileInfo* fileInfo = file.Info();
  const fs::FileInfo* otherInfo = other.Info();
  if (fileInfo == nullptr || otherInfo == nullptr) return false;
  const std::uint64_t otherSize = otherInfo->identity.size;
  if (removed > otherSize || fileInfo->identity.size != otherSize - removed) return false;
  if (!file.Rewind() || !other.Rewind()) return false;
  std::vector<char> mine(std::min<std::size_t>(pieceSize, 1 << 16));
  std::vector<char> theirs(mine.size());
  std::uint64_t at = 0;
  for (const ByteRange& range : ranges) {
    if (range.offset < at || range.End() > otherSize) return false;
    if (!SameNext(file, other, range.offset - at, mine, theirs) ||
        !Transfer(other, nullptr, range.length, theirs)) {
      return false;
    }
    at = range.End();
  }
  if (!SameNext(file, other, otherSize - at, mine, theirs)) return false;
  // Nothing more in the file than it had when it was opened.
  char extra = 0;
  return file.Read(&extra, 1) == 0;
}

}  // namespace pagescour
