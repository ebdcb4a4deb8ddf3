// Open files over CreateFileW, ReadFile, WriteFile and FlushFileBuffers. GetLastError is read
// only in this backend.
#include "engine/fs/win32/Files.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/fs/win32/Carried.h"
#include "engine/fs/win32/Handles.h"

namespace pagescour::fs::win32 {
namespace {

// ReadFile and WriteFile take a DWORD count; larger requests go in pieces of this size.
constexpr std::size_t LargestTransfer = 1u << 30;

// 1601-01-01 to 1970-01-01 in 100 ns ticks.
constexpr std::int64_t UnixEpochTicks = 116'444'736'000'000'000;

class Win32ReadableFile final : public ReadableFile {
 public:
  Win32ReadableFile(FileHandle handle, FileInfo info, std::wstring path)
      : handle_(std::move(handle)), info_(info), path_(std::move(path)) {}

  // Known from the open, which needs it to refuse what is no regular file.
  const FileInfo* Info() const override { return &info_; }
  ErrorNumber InfoFailure() const override { return 0; }

  std::int64_t Read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min(size, LargestTransfer));
    if (!::ReadFile(handle_.Get(), buffer, wanted, &got, nullptr)) return -1;
    return got;
  }

  Result Rewind() override {
    LARGE_INTEGER start{};
    return Result::Of(::SetFilePointerEx(handle_.Get(), start, nullptr, FILE_BEGIN) != FALSE);
  }

  void Close() override { handle_.Reset(); }

  // Windows offers no lease on a file; the identity check before the replace is the guard.
  Result WatchForWriters() override { return Result::Done(); }
  bool WriterCameIn() const override { return false; }

  // Read while the file is open: what a closed one carries is no longer asked.
  Result ReadExtendedAttributes(ExtendedAttributes& attributes) override {
    if (!handle_.Valid()) return Result::Failed(ERROR_INVALID_HANDLE);
    return ReadCarried(handle_.Get(), path_, attributes);
  }

 private:
  FileHandle handle_;
  FileInfo info_;
  std::wstring path_;
};

// The attribute word and the creation time the file is to carry are given to it through its
// handle just before it is closed, when the content is final: the handle's access was granted
// at its open, so neither a read-only word nor the security descriptor kept from the original
// (which may grant this process nothing) stops the writes that remain.
class Win32WritableFile final : public WritableFile {
 public:
  Win32WritableFile(FileHandle handle, std::wstring path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  Result Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const auto wanted = static_cast<DWORD>(std::min(size, LargestTransfer));
      DWORD written = 0;
      if (!::WriteFile(handle_.Get(), data, wanted, &written, nullptr)) return Result::FailedNow();
      // A short write on a disk file means the disk is full: a failure, not a retry.
      if (written != wanted) return Result::Failed(ERROR_DISK_FULL);
      data += written;
      size -= written;
    }
    return Result::Done();
  }

  Result Flush() override { return Result::Of(::FlushFileBuffers(handle_.Get()) != FALSE); }

  Result KeepAttributesOf(ReadableFile& original, Ownership ownership) override {
    const FileInfo* info = original.Info();
    if (info == nullptr) return Result::Failed(original.InfoFailure());
    ExtendedAttributes carried;
    Result kept = original.ReadExtendedAttributes(carried);
    if (kept)
      kept = ApplyCarried(handle_.Get(), path_, carried, ownership, creation_, hasCreation_);
    if (kept) keptAttributes_ = info->attributes & SettableAttributes;
    return kept;
  }

  Result SetModifiedTime(std::int64_t nanoseconds) override {
    const FILETIME time = FileTimeFromNanoseconds(nanoseconds);
    return Result::Of(::SetFileTime(handle_.Get(), nullptr, nullptr, &time) != FALSE);
  }

  // Every file here has its name from the start.
  Result GiveName(const std::string&, NameLife) override {
    return Result::Failed(ERROR_NOT_SUPPORTED);
  }

  Result Close() override {
    if (!handle_.Valid()) return Result::Done();
    Result kept = Result::Done();
    if (keptAttributes_ || hasCreation_) {
      // Zero times are left as they are; a word of 0 would too, so NORMAL spells "no bits".
      FILE_BASIC_INFO basic{};
      if (hasCreation_) {
        basic.CreationTime.LowPart = creation_.dwLowDateTime;
        basic.CreationTime.HighPart = static_cast<LONG>(creation_.dwHighDateTime);
      }
      const DWORD word = keptAttributes_.value_or(0);
      basic.FileAttributes = word != 0 ? word : FILE_ATTRIBUTE_NORMAL;
      kept = Result::Of(::SetFileInformationByHandle(handle_.Get(), FileBasicInfo, &basic,
                                                     sizeof basic) != FALSE);
      keptAttributes_.reset();
      hasCreation_ = false;
    }
    const Result closed = Result::Of(handle_.Reset());
    return kept ? closed : kept;
  }

 private:
  FileHandle handle_;
  std::wstring path_;
  std::optional<DWORD> keptAttributes_;
  FILETIME creation_{};
  bool hasCreation_ = false;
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

Opened<ReadableFile> OpenFileForReading(const std::wstring& path) {
  // The SACL is read with the rest of what the file carries where this process may see it.
  const DWORD access = GENERIC_READ | (MaySeeSacl() ? ACCESS_SYSTEM_SECURITY : 0);
  FileHandle handle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.Valid()) return Opened<ReadableFile>::FailedNow();
  // Names such as CON or COM1 open devices, which are no pages and may never end.
  if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) return Opened<ReadableFile>::Failed(0);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle.Get(), &information)) {
    return Opened<ReadableFile>::FailedNow();
  }
  const FileInfo info = InfoFromHandleInformation(information);
  if (!info.IsRegularFile()) return Opened<ReadableFile>::Failed(0);
  return std::make_unique<Win32ReadableFile>(std::move(handle), info, path);
}

Opened<WritableFile> CreateNewFile(const std::wstring& path) {
  const DWORD access = GENERIC_WRITE | READ_CONTROL | WRITE_DAC | WRITE_OWNER |
                       (MaySeeSacl() ? ACCESS_SYSTEM_SECURITY : 0);
  FileHandle handle(
      ::CreateFileW(path.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Valid()) return Opened<WritableFile>::FailedNow();
  return std::make_unique<Win32WritableFile>(std::move(handle), path);
}

}  // namespace pagescour::fs::win32
