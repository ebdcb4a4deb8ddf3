#include "engine/watch/win32/FolderChanges.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "engine/fs/win32/SystemPaths.h"

namespace pagescour::watch::win32 {
namespace {

// Names written, created, renamed or resized; attribute and security changes are left out,
// so that a repair giving its copy the page's attributes does not come back.
constexpr DWORD Filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                         FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// Every record of a read: each begins at a DWORD boundary the previous one gives, and its
// name is not ended by a zero.
void ReadRecords(const std::vector<DWORD>& buffer, DWORD bytes,
                 std::vector<FolderRecord>& records) {
  const char* data = reinterpret_cast<const char*>(buffer.data());
  const std::size_t size = std::min<std::size_t>(bytes, buffer.size() * sizeof(DWORD));
  const std::size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
  for (std::size_t at = 0; at + header <= size;) {
    FILE_NOTIFY_INFORMATION record;
    std::memcpy(&record, data + at, header);
    const std::size_t nameAt = at + header;
    if (nameAt + record.FileNameLength > size) return;
    std::wstring name(record.FileNameLength / sizeof(wchar_t), L'\0');
    std::memcpy(name.data(), data + nameAt, name.size() * sizeof(wchar_t));
    records.push_back({record.Action, std::move(name)});
    if (record.NextEntryOffset == 0) return;
    at += record.NextEntryOffset;
  }
}

}  // namespace

FolderChanges::FolderChanges(std::wstring system, HANDLE port, ULONG_PTR key)
    : system_(std::move(system)),
      folder_(::CreateFileW(fs::win32::WithoutFinalSeparator(system_).c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                            nullptr)),
      done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!folder_.Valid() || !done_.Valid()) return;
  if (::CreateIoCompletionPort(folder_.Get(), port, key, 0) == nullptr) return;
  overlapped_.hEvent = done_.Get();
  Arm();
}

FolderChanges::~FolderChanges() {
  if (!armed_) return;
  // The system writes into buffer_ until the read is over, cancelled or not.
  DWORD bytes = 0;
  ::CancelIoEx(folder_.Get(), &overlapped_);
  ::GetOverlappedResult(folder_.Get(), &overlapped_, &bytes, TRUE);
}

fs::Result FolderChanges::Take(DWORD bytes, std::vector<FolderRecord>& records) {
  armed_ = false;
  const std::size_t words =
      std::min<std::size_t>(buffer_.size(), (bytes + sizeof(DWORD) - 1) / sizeof(DWORD));
  taken_.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(words));
  const fs::Result armed = fs::Result::Of(Arm());
  ReadRecords(taken_, bytes, records);
  return armed;
}

fs::Result FolderChanges::Rearm() {
  armed_ = false;
  return fs::Result::Of(Arm());
}

bool FolderChanges::Arm() {
  ::ResetEvent(done_.Get());
  armed_ = ::ReadDirectoryChangesW(folder_.Get(), buffer_.data(),
                                   static_cast<DWORD>(buffer_.size() * sizeof(DWORD)), TRUE, Filter,
                                   nullptr, &overlapped_, nullptr) != FALSE;
  return armed_;
}

}  // namespace pagescour::watch::win32
