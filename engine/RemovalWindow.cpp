#include "engine/RemovalWindow.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pagescour {
namespace {

constexpr std::uint64_t AllBits = ~std::uint64_t{0};

// The bits of a word from bit `from` (below 64) up.
std::uint64_t From(std::size_t from) { return AllBits << from; }

}  // namespace

void ByteMask::Reset(std::size_t bits) { words_.assign(bits / 64 + 1, 0); }

void ByteMask::Mark(std::size_t from, std::size_t to) {
  for (; from < to && from % 64 != 0; ++from) words_[from / 64] |= std::uint64_t{1} << (from % 64);
  for (; from + 64 <= to; from += 64) words_[from / 64] = AllBits;
  for (; from < to; ++from) words_[from / 64] |= std::uint64_t{1} << (from % 64);
}

std::size_t ByteMask::Next(std::size_t from, std::size_t to, bool marked) const {
  while (from < to) {
    const std::uint64_t word = marked ? words_[from / 64] : ~words_[from / 64];
    const std::uint64_t ahead = word & From(from % 64);
    if (ahead != 0) return std::min(to, from - from % 64 + std::countr_zero(ahead));
    from += 64 - from % 64;
  }
  return to;
}

std::uint64_t ByteMask::Count(std::size_t from, std::size_t to) const {
  std::uint64_t count = 0;
  for (; from < to && from % 64 != 0; ++from) count += Marked(from);
  for (; from + 64 <= to; from += 64) count += std::popcount(words_[from / 64]);
  for (; from < to; ++from) count += Marked(from);
  return count;
}

void ByteMask::Drop(std::size_t from, std::size_t count, std::size_t used) {
  // The source lies at or after the destination, so copying upwards reads each bit before it
  // is overwritten.
  for (std::size_t bit = 0; bit < count; ++bit) {
    const std::uint64_t one = std::uint64_t{1} << (bit % 64);
    words_[bit / 64] = Marked(from + bit) ? words_[bit / 64] | one : words_[bit / 64] & ~one;
  }
  if (count >= used) return;
  words_[count / 64] &= ~From(count % 64);
  std::fill(words_.begin() + static_cast<std::ptrdiff_t>(count / 64 + 1),
            words_.begin() + static_cast<std::ptrdiff_t>(used / 64 + 1), 0);
}

// Hands the matcher's occurrences to the window.
class RemovalWindow::Sink final : public MatchSink {
 public:
  explicit Sink(RemovalWindow& window) : window_(window) {}
  bool Found(std::size_t code, std::size_t start) override { return window_.Take(code, start); }

 private:
  RemovalWindow& window_;
};

RemovalWindow::RemovalWindow(fs::ReadableFile& file, const CodeMatcher& matcher,
                             Occurrences occurrences, std::size_t pieceSize, ReadBuffer& buffer,
                             std::vector<ByteRange>* ranges)
    : file_(file),
      matcher_(matcher),
      codes_(matcher.Codes()),
      occurrences_(occurrences),
      // A piece always holds at least one whole code, so every occurrence lies whole in one.
      pieces_(buffer, pieceSize, matcher.LongestCode()),
      ranges_(ranges),
      takenEnd_(codes_.size()) {
  removed_.Reset(pieces_.PieceSize() + pieces_.Overlap());
}

bool RemovalWindow::Start() {
  const fs::FileInfo* info = file_.Info();
  if (info == nullptr) return false;
  remaining_ = info->identity.size;
  ended_ = remaining_ == 0;
  return true;
}

bool RemovalWindow::Searching() const {
  if (matcher_.LongestCode() == 0) return false;
  return occurrences_ == Occurrences::Every || codesTaken_ < codes_.size();
}

bool RemovalWindow::Advance(Scratch& scratch) {
  if (ended_) return true;
  const std::size_t seen = pieces_.Held() - settled_;
  removedBefore_ += removed_.Count(0, settled_);
  removed_.Drop(settled_, seen, pieces_.Held());
  pieces_.LetGoBefore(settled_);

  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(pieces_.PieceSize(), remaining_));
  const std::int64_t got = pieces_.ReadNext(file_, wanted, Pieces::Reading::Full);
  if (got < 0) return false;
  remaining_ -= static_cast<std::uint64_t>(got);
  const std::size_t held = pieces_.Held();
  if (Searching()) {
    Sink sink(*this);
    matcher_.FindEach(pieces_.Data(), held, seen, sink, scratch);
  }
  // A file that shrank since it was opened ends early; whoever compares it notices the change.
  ended_ = remaining_ == 0 || static_cast<std::size_t>(got) < wanted;
  // An occurrence found later starts in the last overlap bytes at the earliest.
  settled_ = ended_ ? held : held - std::min(held, pieces_.Overlap());
  return true;
}

std::vector<std::size_t> RemovalWindow::Codes() const {
  std::vector<std::size_t> codes;
  for (std::size_t code = 0; code < takenEnd_.size(); ++code) {
    if (takenEnd_[code]) codes.push_back(code);
  }
  return codes;
}

// A matcher tells each code's occurrences in order, so the first one told is the first, and
// an occurrence that starts before the end of the last one taken overlaps it.
bool RemovalWindow::Take(std::size_t code, std::size_t start) {
  const std::uint64_t offset = pieces_.Offset() + start;
  std::optional<std::uint64_t>& end = takenEnd_[code];
  if (end && (occurrences_ == Occurrences::First || offset < *end)) return true;
  if (!end) ++codesTaken_;
  const std::size_t length = codes_[code].size();
  end = offset + length;
  removed_.Mark(start, start + length);
  if (ranges_ != nullptr) ranges_->push_back({offset, length});
  return Searching();
}

}  // namespace pagescour
