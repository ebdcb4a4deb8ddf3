// Owners of the Win32 handles the backend takes, and the conversions between the API's
// structures and the interface's values. Only the win32 backend includes this.
#pragma once

#include <cstdint>
#include <string>

#include "engine/fs/FileSystem.h"
#include "platform/win32/WindowsHeaders.h"

namespace pagescour::fs::win32 {

// A file handle from CreateFileW, closed by CloseHandle.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~FileHandle() { Reset(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = INVALID_HANDLE_VALUE;
  }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes the handle now; true when there was none or closing it succeeded.
  bool Reset() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != FALSE;
  }

 private:
  HANDLE handle_;
};

// A search handle from FindFirstFileExW, closed by FindClose.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  FindHandle(FindHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = INVALID_HANDLE_VALUE;
  }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// FILETIME counts 100 ns ticks from 1601; the interface counts nanoseconds from 1970, which
// fits 64 bits where ticks times 100 would not. Times beyond that range saturate.
std::int64_t NanosecondsFromFileTime(const FILETIME& time);
FILETIME FileTimeFromNanoseconds(std::int64_t nanoseconds);

// The interface's view of an open file or folder: attribute word, volume serial, file index,
// size and last-write time.
FileInfo InfoFromHandleInformation(const BY_HANDLE_FILE_INFORMATION& information);

// The attribute bits SetFileAttributesW takes; the others describe how a file is stored and
// cannot be given to another file by name.
inline constexpr DWORD SettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The root a path lives under: "X:\" for a drive path, "\\server\share\" for a network path,
// empty when the path names neither.
std::string RootOf(const std::string& path);

}  // namespace pagescour::fs::win32
