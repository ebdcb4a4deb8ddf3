// Open files over CreateFileA, ReadFile, WriteFile and FlushFileBuffers. GetLastError is read
// only in this backend.
#include "engine/fs/win32/Files.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/fs/win32/Handles.h"

namespace pagescour::fs::win32 {
namespace {

// ReadFile and WriteFile take a DWORD count; larger requests go in pieces of this size.
constexpr std::size_t LargestTransfer = 1u << 30;

// 1601-01-01 to 1970-01-01 in 100 ns ticks.
constexpr std::int64_t UnixEpochTicks = 116'444'736'000'000'000;

class Win32ReadableFile final : public ReadableFile {
 public:
  Win32ReadableFile(FileHandle handle, FileInfo info) : handle_(std::move(handle)), info_(info) {}

  // Known from the open, which needs it to refuse what is no regular file.
  const FileInfo* Info() const override { return &info_; }

  std::int64_t Read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min(size, LargestTransfer));
    if (!::ReadFile(handle_.Get(), buffer, wanted, &got, nullptr)) return -1;
    return got;
  }

  bool Rewind() override {
    LARGE_INTEGER start{};
    return ::SetFilePointerEx(handle_.Get(), start, nullptr, FILE_BEGIN) != FALSE;
  }

  void Close() override { handle_.Reset(); }

  // Windows offers no lease on a file; the identity check before the replace is the guard.
  bool WatchForWriters() override { return true; }
  bool WriterCameIn() const override { return false; }

  // The attribute word is all that Windows' ANSI calls carry from one file to another.
  bool ReadExtendedAttributes(ExtendedAttributes& attributes) override {
    attributes = ExtendedAttributes{};
    return true;
  }

 private:
  FileHandle handle_;
  FileInfo info_;
};

// The attribute word the file is to carry is given to it by name once its handle is closed:
// a read-only word set earlier would not stop our own writes, but set on the path it marks
// the moment the content is final, just before the file is moved to its place.
class Win32WritableFile final : public WritableFile {
 public:
  Win32WritableFile(FileHandle handle, std::string path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  bool Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const auto wanted = static_cast<DWORD>(std::min(size, LargestTransfer));
      DWORD written = 0;
      // A short write on a disk file means the disk is full: a failure, not a retry.
      if (!::WriteFile(handle_.Get(), data, wanted, &written, nullptr) || written != wanted) {
        return false;
      }
      data += written;
      size -= written;
    }
    return true;
  }

  bool Flush() override { return ::FlushFileBuffers(handle_.Get()) != FALSE; }

  // Windows has no owner to keep here: the attribute word is all a copy carries.
  bool KeepAttributesOf(ReadableFile& original, Ownership) override {
    const FileInfo* info = original.Info();
    if (info == nullptr) return false;
    keptAttributes_ = info->attributes & SettableAttributes;
    return true;
  }

  bool SetModifiedTime(std::int64_t nanoseconds) override {
    const FILETIME time = FileTimeFromNanoseconds(nanoseconds);
    return ::SetFileTime(handle_.Get(), nullptr, nullptr, &time) != FALSE;
  }

  // Every file here has its name from the start.
  bool GiveName(const std::string&, NameLife) override { return false; }

  bool Close() override {
    if (!handle_.Valid()) return true;
    const bool closed = handle_.Reset();
    if (!keptAttributes_) return closed;
    // A word of 0 is refused by SetFileAttributesA; NORMAL is its spelling of "no bits".
    const DWORD word = *keptAttributes_ != 0 ? *keptAttributes_ : FILE_ATTRIBUTE_NORMAL;
    keptAttributes_.reset();
    return ::SetFileAttributesA(path_.c_str(), word) != FALSE && closed;
  }

 private:
  FileHandle handle_;
  std::string path_;
  std::optional<DWORD> keptAttributes_;
};

}  // namespace

std::int64_t NanosecondsFromFileTime(const FILETIME& time) {
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  const std::int64_t sinceEpoch = ticks - UnixEpochTicks;
  constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 100;
  return std::clamp(sinceEpoch, -limit, limit) * 100;
}

FILETIME FileTimeFromNanoseconds(std::int64_t nanoseconds) {
  // Round towards the earlier tick, so that a negative time does not move forward.
  std::int64_t ticks = nanoseconds / 100;
  if (nanoseconds % 100 < 0) --ticks;
  const auto value = static_cast<std::uint64_t>(std::max<std::int64_t>(ticks + UnixEpochTicks, 0));
  FILETIME time{};
  time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}

FileInfo InfoFromHandleInformation(const BY_HANDLE_FILE_INFORMATION& information) {
  FileInfo info;
  info.attributes = information.dwFileAttributes;
  info.identity.device = information.dwVolumeSerialNumber;
  info.identity.inode =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  info.identity.size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  info.identity.modifiedNanoseconds = NanosecondsFromFileTime(information.ftLastWriteTime);
  info.links = information.nNumberOfLinks;
  return info;
}

std::unique_ptr<ReadableFile> OpenFileForReading(const std::string& path) {
  FileHandle handle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.Valid()) return nullptr;
  // Names such as CON or COM1 open devices, which are no pages and may never end.
  if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) return nullptr;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle.Get(), &information)) return nullptr;
  const FileInfo info = InfoFromHandleInformation(information);
  if (!info.IsRegularFile()) return nullptr;
  return std::make_unique<Win32ReadableFile>(std::move(handle), info);
}

std::unique_ptr<WritableFile> CreateNewFile(const std::string& path) {
  FileHandle handle(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Valid()) return nullptr;
  return std::make_unique<Win32WritableFile>(std::move(handle), path);
}

}  // namespace pagescour::fs::win32
