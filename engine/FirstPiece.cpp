#include "engine/FirstPiece.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pagescour {
namespace {

// A page whose first piece was read ahead: reads give that piece first, then go on in the
// file, filling each read as the file would have, so a short read still means its end.
class FirstPieceFile final : public fs::ReadableFile {
 public:
  FirstPieceFile(std::unique_ptr<fs::ReadableFile> file, std::shared_ptr<FirstPieceBuffers> buffers,
                 std::unique_ptr<char[]> piece, std::size_t size, bool ended)
      : file_(std::move(file)),
        buffers_(std::move(buffers)),
        piece_(std::move(piece)),
        size_(size),
        ended_(ended) {}
  ~FirstPieceFile() override { buffers_->Give(std::move(piece_)); }
  FirstPieceFile(const FirstPieceFile&) = delete;
  FirstPieceFile& operator=(const FirstPieceFile&) = delete;

  const fs::FileInfo* Info() const override { return file_->Info(); }
  fs::ErrorNumber InfoFailure() const override { return file_->InfoFailure(); }

  std::int64_t Read(char* buffer, std::size_t size) override {
    if (given_ == size_) return ended_ ? 0 : file_->Read(buffer, size);
    const std::size_t count = std::min(size, size_ - given_);
    std::memcpy(buffer, piece_.get() + given_, count);
    given_ += count;
    if (count == size || ended_) return static_cast<std::int64_t>(count);
    const std::int64_t rest = file_->Read(buffer + count, size - count);
    // A failure after the piece is the read's: bytes given and none after would read as the end.
    return rest < 0 ? -1 : static_cast<std::int64_t>(count) + rest;
  }

  fs::Result Rewind() override {
    given_ = size_;
    ended_ = false;
    return file_->Rewind();
  }
  void Close() override { file_->Close(); }
  fs::Result WatchForWriters() override { return file_->WatchForWriters(); }
  bool WriterCameIn() const override { return file_->WriterCameIn(); }
  fs::Result ReadExtendedAttributes(fs::ExtendedAttributes& attributes) override {
    return file_->ReadExtendedAttributes(attributes);
  }

 private:
  std::unique_ptr<fs::ReadableFile> file_;
  std::shared_ptr<FirstPieceBuffers> buffers_;
  std::unique_ptr<char[]> piece_;
  std::size_t size_;
  std::size_t given_ = 0;
  bool ended_;  // the piece reached the end of the file, which is closed
};

}  // namespace

std::unique_ptr<char[]> FirstPieceBuffers::Take() {
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      std::unique_ptr<char[]> buffer = std::move(free_.back());
      free_.pop_back();
      return buffer;
    }
  }
  // Left untouched until read into: only the bytes of the pages it held count as memory.
  return std::make_unique_for_overwrite<char[]>(PieceSize);
}

void FirstPieceBuffers::Give(std::unique_ptr<char[]> buffer) {
  if (!buffer) return;
  try {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(buffer));
  } catch (...) {
    // No room to keep it: it is freed.
  }
}

std::unique_ptr<fs::ReadableFile> ReadFirstPiece(
    fs::Folder& folder, const std::string& name,
    const std::shared_ptr<FirstPieceBuffers>& buffers) {
  try {
    std::unique_ptr<fs::ReadableFile> file = folder.OpenForReading(name);
    if (!file) return nullptr;
    std::unique_ptr<char[]> piece = buffers->Take();
    const std::int64_t got = file->Read(piece.get(), FirstPieceBuffers::PieceSize);
    if (got < 0) {
      buffers->Give(std::move(piece));
      return nullptr;
    }
    const auto size = static_cast<std::size_t>(got);
    const bool ended = size < FirstPieceBuffers::PieceSize;
    // Its descriptor is not held while the page waits for its tester; what it is stays known.
    if (ended) file->Close();
    return std::make_unique<FirstPieceFile>(std::move(file), buffers, std::move(piece), size,
                                            ended);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace pagescour
