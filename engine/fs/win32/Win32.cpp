// The file-system services over the kernel32 ANSI API. Paths are bytes in the ANSI code
// page and reach the API as they are; GetLastError is read nowhere outside this backend.
#include <array>

#include "engine/fs/FileSystem.h"
#include "engine/fs/win32/Files.h"
#include "engine/fs/win32/Handles.h"

namespace pagescour::fs {
namespace {

using win32::FileHandle;
using win32::FindHandle;

// IsDBCSLeadByte follows the ANSI code page the process runs under, as the API's own path
// parsing does.
bool IsAnsiLeadByte(unsigned char byte) { return ::IsDBCSLeadByte(byte) != FALSE; }

class Win32Directory final : public DirectoryEnumeration {
 public:
  Win32Directory(FindHandle search, const WIN32_FIND_DATAA& first, std::uint64_t device)
      : search_(std::move(search)), pending_(first), device_(device) {}

  bool Next(DirectoryEntry& entry) override {
    if (!pendingTaken_) {
      pendingTaken_ = true;
    } else if (!::FindNextFileA(search_.Get(), &pending_)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_NO_MORE_FILES) failure_ = error;
      return false;
    }
    entry = win32::EntryFromFindData(pending_);
    return true;
  }

  std::uint64_t Device() const override { return device_; }
  ErrorNumber Failure() const override { return failure_; }

 private:
  FindHandle search_;
  WIN32_FIND_DATAA pending_;  // FindFirstFileA hands over the first entry with the handle
  bool pendingTaken_ = false;
  std::uint64_t device_;
  ErrorNumber failure_ = 0;
};

// Serial of the volume the path's drive (or share) holds. The drive named in the path, not
// the volume a junction inside it leads to: a drive is walked as one tree.
std::uint64_t VolumeSerialOf(const std::string& path) {
  const std::string root = win32::RootOf(path);
  DWORD serial = 0;
  if (!::GetVolumeInformationA(root.empty() ? nullptr : root.c_str(), nullptr, 0, &serial, nullptr,
                               nullptr, nullptr, 0)) {
    return 0;
  }
  return serial;
}

// Identity through an open handle: volume serial and file index, as ReadableFile::Info has
// them. A zero-access open is refused only by files the system holds exclusively.
std::optional<FileInfo> InfoThroughHandle(const std::string& path) {
  FileHandle handle(::CreateFileA(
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
FileInfo InfoFromListing(const std::string& path, DWORD attributes) {
  FileInfo info;
  info.attributes = attributes;
  WIN32_FIND_DATAA found{};
  const FindHandle search(::FindFirstFileA(path.c_str(), &found));
  if (search.Valid()) {
    info.identity.size =
        (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    info.identity.modifiedNanoseconds = win32::NanosecondsFromFileTime(found.ftLastWriteTime);
  }
  return info;
}

std::unique_ptr<DirectoryEnumeration> ListFolder(const std::string& folder) {
  // "*.*" matches every name, those without a dot included.
  const std::string pattern = folder + "*.*";
  WIN32_FIND_DATAA first{};
  FindHandle search(::FindFirstFileA(pattern.c_str(), &first));
  if (!search.Valid()) return nullptr;
  return std::make_unique<Win32Directory>(std::move(search), first, VolumeSerialOf(folder));
}

std::optional<FileInfo> QueryPath(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if (std::optional<FileInfo> info = InfoThroughHandle(path)) return info;
  return InfoFromListing(path, attributes);
}

bool IsFolderPath(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFilePath(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file goes whatever its read-only bit says, as unlink ignores a file's own mode: the
// files removed here are this program's temporary copies, which may already carry the
// original's read-only word.
bool RemovePath(const std::string& path) {
  if (::DeleteFileA(path.c_str())) return true;
  if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
          FILE_ATTRIBUTE_READONLY) {
    return false;
  }
  if (!::SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    return false;
  }
  if (::DeleteFileA(path.c_str())) return true;
  ::SetFileAttributesA(path.c_str(), attributes);  // still there: as it was
  return false;
}

// A name that stands for one entry of a folder. Names come from the folder's own listing; a
// byte 0x5C in one may be the trail byte of a double-byte character, so none is looked for.
bool IsOneEntry(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// A folder reached by its path: the ANSI calls resolve no name from an open folder, so each
// operation names its entry by the folder's path and keeps the system's path limit. The folder
// is held open meanwhile without leave to delete it, which Windows also asks of a rename: the
// path names the same folder for as long as this object lives.
class Win32Folder final : public Folder {
 public:
  // Null when the path names no folder that can be opened.
  static std::unique_ptr<Win32Folder> Open(std::string path) {
    FileHandle handle(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.Valid() || !IsFolderPath(path)) {
      // A file of that name is told as no folder, as POSIX tells it, not as a bad name.
      if (IsFilePath(path.substr(0, path.size() - 1))) ::SetLastError(ERROR_DIRECTORY);
      return nullptr;
    }
    return std::unique_ptr<Win32Folder>(new Win32Folder(std::move(path), std::move(handle)));
  }

  const std::string& Path() const override { return path_; }

  std::optional<FileInfo> Info() override {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle_.Get(), &information)) return std::nullopt;
    return win32::InfoFromHandleInformation(information);
  }

  std::unique_ptr<DirectoryEnumeration> List() override { return ListFolder(path_); }

  std::unique_ptr<Folder> OpenFolder(const std::string& name) override {
    if (!IsOneEntry(name)) return nullptr;
    return Open(path_ + name + "\\");
  }

  std::optional<FileInfo> Query(const std::string& name) override {
    if (!IsOneEntry(name)) return std::nullopt;
    return QueryPath(path_ + name);
  }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& name) override {
    if (!IsOneEntry(name)) return nullptr;
    return win32::OpenFileForReading(path_ + name);
  }

  std::unique_ptr<WritableFile> CreateNew(const std::string& name) override {
    if (!IsOneEntry(name)) return nullptr;
    return win32::CreateNewFile(path_ + name);
  }

  // Windows makes no file without a name: the repair names its copies from the start.
  std::unique_ptr<WritableFile> CreateUnnamed() override { return nullptr; }

  // A read-only target cannot be replaced: it is made normal for the move, and whatever
  // the move does, it gets its own word back (the new content under the old attributes).
  // Windows replaces no file while a handle to it is open, not even one of the replacer's
  // own, and cannot watch it for writers meanwhile as POSIX can: the reader goes first.
  using Folder::ExchangeFiles;
  using Folder::ReplaceFile;

  bool ReplaceFile(Folder& from, const std::string& temporary, const std::string& target,
                   ReadableFile& original) override {
    if (!IsOneEntry(temporary) || !IsOneEntry(target)) return false;
    original.Close();
    const std::string targetPath = path_ + target;
    const DWORD saved = ::GetFileAttributesA(targetPath.c_str());
    const bool haveSaved = saved != INVALID_FILE_ATTRIBUTES;
    if (haveSaved) ::SetFileAttributesA(targetPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool moved = ::MoveFileExA((from.Path() + temporary).c_str(), targetPath.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (haveSaved) ::SetFileAttributesA(targetPath.c_str(), saved);
    return moved;
  }

  // Windows swaps no two names in one step: the repair replaces the plain way.
  bool ExchangeFiles(const std::string&, Folder&, const std::string&) override { return false; }

  // The folder inherits its parent's security, as any new file does here.
  bool CreateFolder(const std::string& name, NameLife) override {
    return IsOneEntry(name) && ::CreateDirectoryA((path_ + name).c_str(), nullptr) != FALSE;
  }

  bool RemoveFolder(const std::string& name) override {
    return IsOneEntry(name) && ::RemoveDirectoryA((path_ + name).c_str()) != FALSE;
  }

  bool Claim() override { return true; }

  bool MoveNoReplace(const std::string& from, const std::string& to) override {
    return IsOneEntry(from) && IsOneEntry(to) &&
           ::MoveFileExA((path_ + from).c_str(), (path_ + to).c_str(), MOVEFILE_WRITE_THROUGH) !=
               FALSE;
  }

  bool RemoveFile(const std::string& name) override {
    return IsOneEntry(name) && RemovePath(path_ + name);
  }

  // Moves are made with MOVEFILE_WRITE_THROUGH, which returns only once the folder's entry
  // is on the disk; Windows offers nothing more to flush by a folder's name.
  bool Flush() override { return true; }

 private:
  Win32Folder(std::string path, FileHandle handle)
      : path_(std::move(path)), handle_(std::move(handle)) {}

  std::string path_;  // ends in a separator
  FileHandle handle_;
};

class Win32FileSystem final : public FileSystem {
 public:
  Win32FileSystem() : rules_(&IsAnsiLeadByte) {}

  const PathRules& Rules() const override { return rules_; }

  std::unique_ptr<Folder> OpenFolder(const std::string& path) override {
    return Win32Folder::Open(rules_.WithTrailingSeparator(path));
  }

  std::optional<FileInfo> Query(const std::string& path) override { return QueryPath(path); }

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
  // One "X:\" and a zero per drive; 26 drives fill 104 bytes of the 260.
  std::array<char, MAX_PATH> buffer{};
  const DWORD written = ::GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
  std::vector<Drive> drives;
  if (written == 0 || written > buffer.size()) return drives;
  for (std::size_t at = 0; at < written && buffer[at] != '\0';) {
    std::string root(buffer.data() + at);
    at += root.size() + 1;
    const auto kind = static_cast<DriveKind>(::GetDriveTypeA(root.c_str()));
    drives.push_back(Drive{std::move(root), kind});
  }
  return drives;
}

}  // namespace

namespace win32 {

// A name the ANSI code page cannot spell comes back with a '?' for each character it lacks:
// '?' is in no name Windows allows, nor a trail byte of a double-byte code page. The short
// name, which the system makes of characters the ANSI calls take, reaches the same entry.
DirectoryEntry EntryFromFindData(const WIN32_FIND_DATAA& found) {
  DirectoryEntry entry;
  entry.name = found.cFileName;
  entry.attributes = found.dwFileAttributes;
  if (entry.name.find('?') == std::string::npos) return entry;
  const std::string shortName = found.cAlternateFileName;
  if (!shortName.empty() && shortName.find('?') == std::string::npos) {
    entry.name = shortName;
  } else {
    entry.nameLost = true;
  }
  return entry;
}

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
