// The file-system services over the kernel32 wide API. The engine's paths are UTF-8; each
// call gets its "\\?\" path in UTF-16 (SystemPaths.h), so every name is reached whatever the
// ANSI code page, at any depth. GetLastError is read nowhere outside this backend.
#include <array>

#include "engine/fs/FileSystem.h"
#include "engine/fs/win32/Files.h"
#include "engine/fs/win32/Handles.h"
#include "engine/fs/win32/SystemPaths.h"

namespace pagescour::fs {
namespace {

using win32::FileHandle;
using win32::FindHandle;

// UTF-8 has no byte of a multi-byte character that could be taken for "\", ":" or ".".
bool NoLeadBytes(unsigned char) { return false; }

class Win32Directory final : public DirectoryEnumeration {
 public:
  Win32Directory(FindHandle search, const WIN32_FIND_DATAW& first, std::uint64_t device)
      : search_(std::move(search)), pending_(first), device_(device) {}

  bool Next(DirectoryEntry& entry) override {
    if (!pendingTaken_) {
      pendingTaken_ = true;
    } else if (!::FindNextFileW(search_.Get(), &pending_)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_NO_MORE_FILES) failure_ = error;
      return false;
    }
    entry.name = win32::Utf8(pending_.cFileName);
    entry.attributes = pending_.dwFileAttributes;
    return true;
  }

  std::uint64_t Device() const override { return device_; }
  ErrorNumber Failure() const override { return failure_; }

 private:
  FindHandle search_;
  WIN32_FIND_DATAW pending_;  // FindFirstFileExW hands over the first entry with the handle
  bool pendingTaken_ = false;
  std::uint64_t device_;
  ErrorNumber failure_ = 0;
};

// Serial of the volume the path's drive (or share) holds. The drive named in the path, not
// the volume a junction inside it leads to: a drive is walked as one tree.
std::uint64_t VolumeSerialOf(const std::string& path) {
  const std::optional<std::wstring> root = win32::Wide(win32::RootOf(path));
  DWORD serial = 0;
  if (!root || !::GetVolumeInformationW(root->empty() ? nullptr : root->c_str(), nullptr, 0,
                                        &serial, nullptr, nullptr, nullptr, 0)) {
    return 0;
  }
  return serial;
}

// Identity through an open handle: volume serial and file index, as ReadableFile::Info has
// them. A zero-access open is refused only by files the system holds exclusively.
std::optional<FileInfo> InfoThroughHandle(const std::wstring& path) {
  FileHandle handle(::CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!handle.Valid() || !::GetFileInformationByHandle(handle.Get(), &information)) {
    return std::nullopt;
  }
  return win32::InfoFromHandleInformation(information);
}

// Size and time from the folder listing, for a file no handle can be had to. Without a file
// index this identity never equals an open file's, so a repair of such a file is refused.
FileInfo InfoFromListing(const std::wstring& path, DWORD attributes) {
  FileInfo info;
  info.attributes = attributes;
  WIN32_FIND_DATAW found{};
  const FindHandle search(
      ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (search.Valid()) {
    info.identity.size =
        (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    info.identity.modifiedNanoseconds = win32::NanosecondsFromFileTime(found.ftLastWriteTime);
  }
  return info;
}

std::optional<FileInfo> QueryPath(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if (std::optional<FileInfo> info = InfoThroughHandle(path)) return info;
  return InfoFromListing(path, attributes);
}

// The file goes whatever its read-only bit says, as unlink ignores a file's own mode: the
// files removed here are this program's temporary copies, which may already carry the
// original's read-only word.
Result RemovePath(const std::wstring& path) {
  if (::DeleteFileW(path.c_str())) return Result::Done();
  const Result refused = Result::FailedNow();
  if (refused.error != ERROR_ACCESS_DENIED) return refused;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
          FILE_ATTRIBUTE_READONLY) {
    return refused;
  }
  if (!::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    return refused;
  }
  if (::DeleteFileW(path.c_str())) return Result::Done();
  const Result failed = Result::FailedNow();
  ::SetFileAttributesW(path.c_str(), attributes);  // still there: as it was
  return failed;
}

// Whether a refused replace may pass by itself: another program holds the page open without
// sharing its deletion (a reader, an indexer, a virus scanner), has it locked, or it is still
// being deleted by another.
bool RefusalMayPass(ErrorNumber error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

// Moves the copy over the page, read as it was when it had the identity read. Such holders
// mostly let go within moments, so a refusal that may pass is tried again after waits that
// double, about a second in all; then the page stays as it is and the last refusal is the
// reason. A holder may have written meanwhile: a page no longer as it was read is left to it
// (a failure without a system's reason). A move that fails leaves the page untouched.
Result MoveOverPage(const std::wstring& copy, const std::wstring& page, const FileIdentity& read) {
  static constexpr std::array<DWORD, 6> WaitsMs{20, 40, 80, 160, 320, 380};
  for (std::size_t attempt = 0;; ++attempt) {
    if (::MoveFileExW(copy.c_str(), page.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Result::Done();
    }
    const Result refused = Result::FailedNow();
    if (attempt == WaitsMs.size() || !RefusalMayPass(refused.error)) return refused;
    ::Sleep(WaitsMs[attempt]);
    const std::optional<FileInfo> now = QueryPath(page);
    if (!now || now->identity != read) return Result::Failed(0);
  }
}

// A name that stands for one entry of a folder, in the system's units: no separator, and no
// colon, which would name a stream of the entry instead. None for anything else.
std::optional<std::wstring> OneEntry(const std::string& name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("\\/:") != std::string::npos) {
    return std::nullopt;
  }
  return win32::Wide(name);
}

// A folder reached by its path: the wide calls resolve no name from an open folder, so each
// operation names its entry by the folder's "\\?\" path, which has no length limit. The folder
// is held open meanwhile without leave to delete it, which Windows also asks of a rename: the
// path names the same folder for as long as this object lives.
class Win32Folder final : public Folder {
 public:
  // A failure when the path names no folder that can be opened. path is the engine's, for
  // display and backups; system the one the calls take, ending in a separator.
  static Opened<Folder> Open(std::string path, std::wstring system) {
    FileHandle handle(::CreateFileW(win32::WithoutFinalSeparator(system).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!handle.Valid() || !::GetFileInformationByHandle(handle.Get(), &information)) {
      return Opened<Folder>::FailedNow();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return Opened<Folder>::Failed(ERROR_DIRECTORY);
    }
    return std::unique_ptr<Folder>(
        new Win32Folder(std::move(path), std::move(system), std::move(handle)));
  }

  const std::string& Path() const override { return path_; }

  std::optional<FileInfo> Info() override {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle_.Get(), &information)) return std::nullopt;
    return win32::InfoFromHandleInformation(information);
  }

  Opened<DirectoryEnumeration> List() override {
    // "*" matches every name; the basic level leaves out the short names, which nothing here
    // reads, and a large fetch asks the system for many entries per call.
    const std::wstring pattern = system_ + L"*";
    WIN32_FIND_DATAW first{};
    FindHandle search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &first,
                                         FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH));
    if (!search.Valid()) return Opened<DirectoryEnumeration>::FailedNow();
    return std::make_unique<Win32Directory>(std::move(search), first, VolumeSerialOf(path_));
  }

  Opened<Folder> OpenFolder(const std::string& name) override {
    const std::optional<std::wstring> entry = OneEntry(name);
    if (!entry) return Opened<Folder>::Failed(ERROR_INVALID_NAME);
    return Open(path_ + name + "\\", system_ + *entry + L"\\");
  }

  std::optional<FileInfo> Query(const std::string& name) override {
    const std::optional<std::wstring> entry = OneEntry(name);
    if (!entry) return std::nullopt;
    return QueryPath(system_ + *entry);
  }

  Opened<ReadableFile> OpenForReading(const std::string& name) override {
    const std::optional<std::wstring> entry = OneEntry(name);
    if (!entry) return Opened<ReadableFile>::Failed(ERROR_INVALID_NAME);
    return win32::OpenFileForReading(system_ + *entry);
  }

  Opened<WritableFile> CreateNew(const std::string& name) override {
    const std::optional<std::wstring> entry = OneEntry(name);
    if (!entry) return Opened<WritableFile>::Failed(ERROR_INVALID_NAME);
    return win32::CreateNewFile(system_ + *entry);
  }

  // Windows makes no file without a name: the repair names its copies from the start.
  Opened<WritableFile> CreateUnnamed() override {
    return Opened<WritableFile>::Failed(ERROR_NOT_SUPPORTED);
  }

  // A read-only target cannot be replaced: it is made normal for the move, and whatever
  // the move does, it gets its own word back (the new content under the old attributes).
  // Windows replaces no file while a handle to it is open, not even one of the replacer's
  // own, and cannot watch it for writers meanwhile as POSIX can: the reader goes first.
  // What the page carries beside its word (security, streams, creation time) the copy was
  // given before (WritableFile::KeepAttributesOf), and a move on one volume keeps it.
  using Folder::ExchangeFiles;
  using Folder::ReplaceFile;

  Result ReplaceFile(Folder& from, const std::string& temporary, const std::string& target,
                     ReadableFile& original) override {
    const std::optional<std::wstring> source = PathIn(from, temporary);
    const std::optional<std::wstring> entry = OneEntry(target);
    if (!source || !entry) return Result::Failed(ERROR_INVALID_NAME);
    // Kept by the reader after its close.
    const FileInfo* read = original.Info();
    if (read == nullptr) return Result::Failed(original.InfoFailure());
    original.Close();
    const std::wstring targetPath = system_ + *entry;
    const DWORD saved = ::GetFileAttributesW(targetPath.c_str());
    const bool haveSaved = saved != INVALID_FILE_ATTRIBUTES;
    if (haveSaved) ::SetFileAttributesW(targetPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    const Result moved = MoveOverPage(*source, targetPath, read->identity);
    if (haveSaved) ::SetFileAttributesW(targetPath.c_str(), saved);
    return moved;
  }

  // Windows swaps no two names in one step: the repair replaces the plain way.
  Result ExchangeFiles(const std::string&, Folder&, const std::string&) override {
    return Result::Failed(ERROR_NOT_SUPPORTED);
  }

  // The folder inherits its parent's security, as any new file does here.
  Result CreateFolder(const std::string& name, NameLife) override {
    const std::optional<std::wstring> entry = OneEntry(name);
    if (!entry) return Result::Failed(ERROR_INVALID_NAME);
    return Result::Of(::CreateDirectoryW((system_ + *entry).c_str(), nullptr) != FALSE);
  }

  Result RemoveFolder(const std::string& name) override {
    const std::optional<std::wstring> entry = OneEntry(name);
    if (!entry) return Result::Failed(ERROR_INVALID_NAME);
    return Result::Of(::RemoveDirectoryW((system_ + *entry).c_str()) != FALSE);
  }

  Result Claim() override { return Result::Done(); }

  Result MoveNoReplace(const std::string& from, const std::string& to) override {
    const std::optional<std::wstring> source = OneEntry(from);
    const std::optional<std::wstring> destination = OneEntry(to);
    if (!source || !destination) return Result::Failed(ERROR_INVALID_NAME);
    return Result::Of(::MoveFileExW((system_ + *source).c_str(), (system_ + *destination).c_str(),
                                    MOVEFILE_WRITE_THROUGH) != FALSE);
  }

  Result RemoveFile(const std::string& name) override {
    const std::optional<std::wstring> entry = OneEntry(name);
    if (!entry) return Result::Failed(ERROR_INVALID_NAME);
    return RemovePath(system_ + *entry);
  }

  // Moves are made with MOVEFILE_WRITE_THROUGH, which returns only once the folder's entry
  // is on the disk; Windows offers nothing more to flush by a folder's name.
  Result Flush() override { return Result::Done(); }

 private:
  Win32Folder(std::string path, std::wstring system, FileHandle handle)
      : path_(std::move(path)), system_(std::move(system)), handle_(std::move(handle)) {}

  // The system path of an entry of folder, which may be another backend's wrapper around one
  // of these: only then is its own path made long again. That resolves it as a typed path,
  // which drops a final dot or space of each name ("dir." becomes "dir"), so a folder of ours
  // gives its own system path.
  std::optional<std::wstring> PathIn(Folder& folder, const std::string& name) const {
    const std::optional<std::wstring> entry = OneEntry(name);
    if (!entry) return std::nullopt;
    if (const auto* own = dynamic_cast<const Win32Folder*>(&folder)) return own->system_ + *entry;
    const std::optional<std::wstring> base = win32::LongPath(folder.Path());
    if (!base) return std::nullopt;
    return *base + *entry;
  }

  std::string path_;     // ends in a separator
  std::wstring system_;  // "\\?\" and UTF-16, ends in a separator
  FileHandle handle_;
};

class Win32FileSystem final : public FileSystem {
 public:
  Win32FileSystem() : rules_(&NoLeadBytes) {}

  const PathRules& Rules() const override { return rules_; }

  Opened<Folder> OpenFolder(const std::string& path) override {
    std::string folder = rules_.WithTrailingSeparator(path);
    const std::optional<std::wstring> system = win32::LongPath(folder);
    if (!system) return Opened<Folder>::Failed(ERROR_INVALID_NAME);
    return Win32Folder::Open(std::move(folder), *system);
  }

  std::optional<FileInfo> Query(const std::string& path) override {
    const std::optional<std::wstring> system = win32::LongPath(path);
    if (!system) return std::nullopt;
    return QueryPath(*system);
  }

  std::string BackupRoot() override { return "C:\\!pagescour\\"; }

  // The owner is not read here: every backup and folder counts as the user's own.
  bool IsTrustedAsMine(const FileInfo&) const override { return true; }
  // Nothing marks a folder as ours: no leftover is ever taken for one.
  bool IsPassingFolderOfMine(const FileInfo&) const override { return false; }

  std::vector<Drive> Drives() override;

 private:
  WindowsPathRules rules_;
};

std::vector<Drive> Win32FileSystem::Drives() {
  // One "X:\" and a zero per drive; 26 drives fill 104 units of the 260.
  std::array<wchar_t, MAX_PATH> buffer{};
  const DWORD written = ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
  std::vector<Drive> drives;
  if (written == 0 || written > buffer.size()) return drives;
  for (std::size_t at = 0; at < written && buffer[at] != L'\0';) {
    const std::wstring root(buffer.data() + at);
    at += root.size() + 1;
    const auto kind = static_cast<DriveKind>(::GetDriveTypeW(root.c_str()));
    drives.push_back(Drive{win32::Utf8(root), kind});
  }
  return drives;
}

}  // namespace

namespace win32 {

std::string RootOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "\\";
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    // \\server\share\ : up to and including the separator after the share's name.
    const std::size_t serverEnd = path.find('\\', 2);
    if (serverEnd == std::string::npos) return {};
    const std::size_t shareEnd = path.find('\\', serverEnd + 1);
    return shareEnd == std::string::npos ? path + "\\" : path.substr(0, shareEnd + 1);
  }
  return {};
}

}  // namespace win32

FileSystem& SystemFileSystem() {
  static Win32FileSystem fileSystem;
  return fileSystem;
}

}  // namespace pagescour::fs
