/*
 * Works out which bytes of a file go when codes are removed, and serves, writes or checks what
 * remains. FindRemovals drives a RemovalWindow and reports merged ranges with their total;
 * CopyWithout and SameBytesWithout walk such a list in one forward pass, alternating kept gaps and
 * dropped ranges. WithoutRemovals needs no list: it runs a window of its own and skips marked
 * bytes, using the earlier total for the size it reports. FindRemovals counts offsets from the
 * file's current position while the others rewind, so its ranges fit them only when it began at
 * the first byte.
 */
#include "engine/Removal.h"

#include <algorithm>
#include <cstring>

#include "engine/RemovalWindow.h"

namespace pagescour {
namespace {

// Reads count bytes and writes them to "to", or drops them when there is no "to". A file that
// ends before is a failure without a system reason.
fs::Result Transfer(fs::ReadableFile& from, fs::WritableFile* to, std::uint64_t count,
                    ReadBuffer& buffer) {
  while (count > 0) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count));
    const std::int64_t got = ReadFully(from, buffer.data(), wanted);
    if (got < 0) return fs::Result::FailedNow();
    if (got != static_cast<std::int64_t>(wanted)) return fs::Result::Failed(0);
    if (to != nullptr) {
      if (const fs::Result written = to->Write(buffer.data(), wanted); !written) return written;
    }
    count -= wanted;
  }
  return fs::Result::Done();
}

// Whether the next count bytes of both files are the same.
bool SameNext(fs::ReadableFile& one, fs::ReadableFile& other, std::uint64_t count, ReadBuffer& mine,
              ReadBuffer& theirs) {
  while (count > 0) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(mine.size(), count));
    // A read that fails or ends early counts as a difference, so an unread stretch is never taken
    // for equal.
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

std::vector<ByteRange> MergeOverlapping(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) {
    return a.offset < b.offset || (a.offset == b.offset && a.length > b.length);
  });
  // In place: a page of one-byte codes holds as many ranges as bytes.
  std::size_t merged = 0;
  for (std::size_t next = 0; next < ranges.size(); ++next) {
    const ByteRange range = ranges[next];
    ByteRange* last = merged > 0 ? &ranges[merged - 1] : nullptr;
    // Strictly less, so touching ranges stay apart: {0,4}, {2,5}, {7,1} become {0,7}, {7,1}.
    // merged never passes next, so no range is overwritten before it is read.
    if (last != nullptr && range.offset < last->End()) {
      last->length = std::max(last->End(), range.End()) - last->offset;
    } else {
      ranges[merged++] = range;
    }
  }
  ranges.resize(merged);
  return ranges;
}

fs::Result FindRemovals(fs::ReadableFile& file, const CodeMatcher& matcher, Occurrences occurrences,
                        Scratch& scratch, std::size_t pieceSize, Findings& findings,
                        RemovedRanges ranges) {
  std::vector<ByteRange> taken;
  RemovalWindow window(file, matcher, occurrences, pieceSize, scratch.Buffer(0),
                       ranges == RemovedRanges::Listed ? &taken : nullptr);
  if (!window.Start()) return fs::Result::FailedNow();
  // An empty file has ended before the first Advance, and a matcher without codes is not
  // searching, so neither reads a piece.
  while (!window.Ended() && window.Searching()) {
    if (!window.Advance(scratch)) return fs::Result::FailedNow();
  }
  findings.codes = window.Codes();
  findings.removed = MergeOverlapping(std::move(taken));
  // Counted from the marks, not by adding up lengths: occurrences at 0 to 4 and 2 to 7 make 7
  // bytes, not 9, and the total is right even when no ranges are listed.
  findings.removedBytes = window.RemovedBytes();
  return fs::Result::Done();
}

WithoutRemovals::WithoutRemovals(fs::ReadableFile& file, const CodeMatcher& matcher,
                                 Occurrences occurrences, Scratch& scratch, std::size_t pieceSize,
                                 std::uint64_t removedBytes)
    : file_(file),
      matcher_(matcher),
      occurrences_(occurrences),
      scratch_(scratch),
      pieceSize_(pieceSize),
      removedBytes_(removedBytes) {}

WithoutRemovals::~WithoutRemovals() = default;

const fs::FileInfo* WithoutRemovals::Info() const {
  if (info_) return &*info_;
  const fs::FileInfo* info = file_.Info();
  // The sizes are unsigned: subtracting more than the file holds would wrap to a huge size.
  if (info == nullptr || info->identity.size < removedBytes_) return nullptr;
  info_ = *info;
  info_->identity.size -= removedBytes_;
  return &*info_;
}

fs::ErrorNumber WithoutRemovals::InfoFailure() const { return file_.InfoFailure(); }

fs::Result WithoutRemovals::Rewind() {
  // Dropped before the file is rewound, so that after a failure no window is left and the next
  // Read starts over.
  window_.reset();
  if (const fs::Result rewound = file_.Rewind(); !rewound) return rewound;
  window_ =
      std::make_unique<RemovalWindow>(file_, matcher_, occurrences_, pieceSize_, buffer_, nullptr);
  next_ = 0;
  if (window_->Start()) return fs::Result::Done();
  window_.reset();
  return fs::Result::FailedNow();  // the first read's failure
}

std::int64_t WithoutRemovals::Read(char* buffer, std::size_t size) {
  // A failed start leaves the reason of the system call that failed, as a failed read does.
  if (!window_ && !Rewind()) return -1;
  std::size_t given = 0;
  while (given < size) {
    const std::size_t settled = window_->Settled();
    // Also true on the first call, when nothing is settled yet. Advance moves the unsettled bytes
    // to the front, hence next_ goes back to 0; a short piece may settle nothing, so the loop
    // looks again.
    if (next_ == settled) {
      if (window_->Ended()) break;
      if (!window_->Advance(scratch_)) return -1;
      next_ = 0;
      continue;
    }
    const ByteMask& removed = window_->Removed();
    // Copies one kept run per turn. With 10 bytes settled, 3 to 6 removed and size 8, the first
    // turn copies 0 to 3, the second 6 to 10, and the eighth byte needs another Advance. When only
    // removed bytes are left, start and end both equal settled and nothing is copied.
    const std::size_t start = removed.Next(next_, settled, false);
    const std::size_t end = removed.Next(start, std::min(settled, start + (size - given)), true);
    std::memcpy(buffer + given, window_->Data() + start, end - start);
    given += end - start;
    next_ = end;
  }
  return static_cast<std::int64_t>(given);
}

fs::Result CopyWithout(fs::ReadableFile& from, fs::WritableFile& to,
                       const std::vector<ByteRange>& ranges, Scratch& scratch,
                       std::size_t pieceSize) {
  const fs::FileInfo* info = from.Info();
  if (info == nullptr) return fs::Result::Failed(from.InfoFailure());
  if (const fs::Result rewound = from.Rewind(); !rewound) return rewound;
  const std::uint64_t size = info->identity.size;
  ReadBuffer& buffer = scratch.Buffer(pieceSize);
  std::uint64_t at = 0;
  for (const ByteRange& range : ranges) {
    // Checked before the subtraction below, which would wrap for ranges out of order or
    // overlapping. A range that touches the last one passes and copies an empty gap.
    if (range.offset < at || range.End() > size) return fs::Result::Failed(0);
    fs::Result moved = Transfer(from, &to, range.offset - at, buffer);
    // The dropped bytes are still read, which brings the file to the next gap and fails if it ends
    // inside the range.
    if (moved) moved = Transfer(from, nullptr, range.length, buffer);
    if (!moved) return moved;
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
  // The sizes must already agree before a byte is read; the first test keeps the subtraction from
  // wrapping.
  if (removed > otherSize || fileInfo->identity.size != otherSize - removed) return false;
  if (!file.Rewind() || !other.Rewind()) return false;
  ReadBuffer mine(std::min<std::size_t>(pieceSize, 1 << 16));
  // As large as mine, because SameNext sizes the reads into both buffers by the first one.
  ReadBuffer theirs(mine.size());
  std::uint64_t at = 0;
  for (const ByteRange& range : ranges) {
    if (range.offset < at || range.End() > otherSize) return false;
    if (!SameNext(file, other, range.offset - at, mine, theirs) ||
        !Transfer(other, nullptr, range.length, theirs).done) {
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
