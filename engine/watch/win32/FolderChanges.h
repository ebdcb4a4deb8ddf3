// One watched folder's ReadDirectoryChangesW, always one read in flight, completing on the
// source's completion port. Only the win32 watch backend includes this.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/fs/win32/Handles.h"
#include "platform/win32/WindowsHeaders.h"

namespace pagescour::watch::win32 {

// A kernel object whose handle is null when there is none (an event, a completion port),
// closed by CloseHandle.
class KernelHandle {
 public:
  explicit KernelHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~KernelHandle() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
  }
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;
  KernelHandle(KernelHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// What one record of a completed read says, its name relative to the watched folder.
struct FolderRecord {
  DWORD action = 0;
  std::wstring name;
};

class FolderChanges {
 public:
  // Opens system (a "\\?\" folder path ending in a separator) for listing its changes, as
  // key on the port, and starts the first read; Valid() false when the system refused, the
  // reason in GetLastError().
  FolderChanges(std::wstring system, HANDLE port, ULONG_PTR key);
  // Cancels the read in flight and waits until the system has let go of its buffer.
  ~FolderChanges();
  FolderChanges(const FolderChanges&) = delete;
  FolderChanges& operator=(const FolderChanges&) = delete;

  bool Valid() const { return armed_; }
  const std::wstring& System() const { return system_; }
  // Whether the completion is this folder's read.
  bool Owns(const OVERLAPPED* overlapped) const { return overlapped == &overlapped_; }

  // Takes the records of the read that completed with bytes, then starts the next read:
  // fails, with the system's reason, when that could not be started.
  fs::Result Take(DWORD bytes, std::vector<FolderRecord>& records);
  // Starts the next read after one that failed.
  fs::Result Rearm();

 private:
  bool Arm();

  std::wstring system_;
  fs::win32::FileHandle folder_;
  KernelHandle done_;  // set by the system with each completion: the destructor waits on it
  OVERLAPPED overlapped_{};
  // The records the system writes, DWORD-aligned as it asks; 64 KiB is the most it takes
  // over a network.
  std::vector<DWORD> buffer_ = std::vector<DWORD>(16 * 1024);
  std::vector<DWORD> taken_;  // the completed read's bytes while the next read fills buffer_
  bool armed_ = false;
};

}  // namespace pagescour::watch::win32
