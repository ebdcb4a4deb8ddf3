#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/fs/PathRules.h"
#include "engine/fs/Result.h"
#include "engine/fs/SystemError.h"

namespace pagescour::fs {

// The Windows file attribute word. The POSIX backend builds it from the directory entry
// and the file's mode, so the walk's filter reads the same on both systems.
using AttributeWord = std::uint32_t;

namespace attribute {
inline constexpr AttributeWord ReadOnly = 0x01;
inline constexpr AttributeWord Hidden = 0x02;
inline constexpr AttributeWord System = 0x04;
inline constexpr AttributeWord VolumeLabel = 0x08;
inline constexpr AttributeWord Directory = 0x10;
inline constexpr AttributeWord Archive = 0x20;
inline constexpr AttributeWord Device = 0x40;  // POSIX: FIFO, socket or device node
inline constexpr AttributeWord Normal = 0x80;
inline constexpr AttributeWord Temporary = 0x100;
inline constexpr AttributeWord Sparse = 0x200;
inline constexpr AttributeWord ReparsePoint = 0x400;  // POSIX: symbolic link
inline constexpr AttributeWord Compressed = 0x800;
inline constexpr AttributeWord Offline = 0x1000;
inline constexpr AttributeWord NotContentIndexed = 0x2000;
inline constexpr AttributeWord Encrypted = 0x4000;
}  // namespace attribute

// Drive kinds as GetDriveTypeA numbers them.
enum class DriveKind : int {
  Unknown = 0,
  NoRoot = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

struct Drive {
  std::string root;  // "C:\" on Windows, a mount point on POSIX
  DriveKind kind = DriveKind::Unknown;
};

struct DirectoryEntry {
  std::string name;
  // From the listing alone where the system allows. On POSIX the read-only bit is not
  // known without a stat and is left clear; Query gives the full word.
  AttributeWord attributes = 0;
  // The name holds a lossy spelling that reaches nothing. No backend of ours loses a name: POSIX
  // names are bytes, Windows names reach the engine as UTF-8 extended to lone surrogates (see
  // WideText.h). Kept for a file system whose listing could.
  bool nameLost = false;
};

// Same identity, size and modification time means no one wrote the file in between.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileInfo {
  AttributeWord attributes = 0;
  FileIdentity identity;
  std::uint32_t mode = 0;  // POSIX permission bits; unused on Windows
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t links = 1;  // names the file has (hard links)
  bool IsFolder() const { return (attributes & attribute::Directory) != 0; }
  bool IsRegularFile() const {
    return (attributes & (attribute::Directory | attribute::Device | attribute::ReparsePoint)) == 0;
  }
};

// What a file carries beside its content, mode and owner: its extended attributes (the POSIX
// ACL, "system.posix_acl_access", an SELinux label and the user's own among them) with their
// raw values, and the inode flags chattr shows. On Windows: the security descriptor, the
// creation time and each alternate data stream (see engine/fs/win32/Carried.h).
struct ExtendedAttributes {
  std::vector<std::pair<std::string, std::string>> values;  // name and raw value, as listed
  std::optional<std::uint32_t> inodeFlags;  // none where the file system keeps no flags
};

// An open folder listing. Owns its OS handle.
class DirectoryEnumeration {
 public:
  virtual ~DirectoryEnumeration() = default;
  // The next entry in the file system's own order ("." and ".." where the system lists
  // them); false after the last entry or when reading the folder fails.
  virtual bool Next(DirectoryEntry& entry) = 0;
  // The device (volume) the folder lives on.
  virtual std::uint64_t Device() const = 0;
  // Once Next has returned false: why the listing ended before its last entry, as the system
  // numbers it; 0 when it reached its end.
  virtual ErrorNumber Failure() const { return 0; }
};

// A file open for reading, sharing reading and writing with others. Owns its OS handle.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // What the file is, asked of the system once, at the first call where the backend does not
  // know it from the open, and kept: a caller that compares it with a later state asks before
  // it reads. nullptr when the system cannot tell, on every call; InfoFailure says why.
  virtual const FileInfo* Info() const = 0;
  // Why Info() gave nullptr, as the system numbers it.
  virtual ErrorNumber InfoFailure() const = 0;
  // Reads up to size bytes at the current position: the count read, 0 at the end, -1 on
  // failure, whose reason LastSystemError gives right after, as the system call's does: Read
  // alone keeps the system's convention, since its callers loop on the count, piece by piece.
  // A regular file of a local file system gives fewer bytes than asked only at its
  // end; a pipe, a device or a network file may give fewer at any time.
  virtual std::int64_t Read(char* buffer, std::size_t size) = 0;
  // Goes back to the first byte.
  virtual Result Rewind() = 0;
  // Releases the file; Info() stays valid, reading fails afterwards.
  virtual void Close() = 0;
  // From now on, while this file stays open here, notes whoever opens it for writing; such an
  // opener waits until it is closed here or the system's patience ends. Fails when someone
  // holds it open for writing already. Done without watching where the system cannot watch:
  // the identity check before a replace is then the only guard.
  virtual Result WatchForWriters() = 0;
  // Whether someone opened the file for writing since WatchForWriters.
  virtual bool WriterCameIn() const = 0;
  // What the file carries besides its mode and owner; fails when that cannot be read. Empty
  // where the file system keeps none.
  virtual Result ReadExtendedAttributes(ExtendedAttributes& attributes) = 0;
};

// Whose the kept attributes are. Keep: a repaired file keeps its owner and group, and every
// extended attribute, or the copy fails. Mine: a backup copy belongs to whoever makes it and
// keeps what its owner may give it; what only means something for the original's owner (the
// set-user-id and set-group-id bits, file capabilities) goes when the owner or group differs,
// and it never gets more access than the original grants.
enum class Ownership { Keep, Mine };

// How long a name given to an unnamed file is meant to last. Passing: the repair takes it
// away again at once, so it is refused where the folder would keep it (append-only).
enum class NameLife { Kept, Passing };

// A file this process created and writes alone. Owns its OS handle; the destructor only
// closes it.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all of it or fails.
  virtual Result Write(const char* data, std::size_t size) = 0;
  // Makes the content durable.
  virtual Result Flush() = 0;
  // Gives the file the kept attributes of original, which is open (POSIX: owner and group when
  // kept, mode, extended attributes after the mode, since the ACL sets the group bits, and the
  // inode flags a copy may carry where the system lets it). On Windows the attribute word is
  // set when the file is closed.
  virtual Result KeepAttributesOf(ReadableFile& original, Ownership ownership) = 0;
  virtual Result SetModifiedTime(std::int64_t nanoseconds) = 0;
  // Gives a file made by Folder::CreateUnnamed its first name, in that folder; fails when the
  // name is taken, the file has a name already, or the system refuses.
  virtual Result GiveName(const std::string& name, NameLife life) = 0;
  // Closes the file; one that was never given a name is gone with it.
  virtual Result Close() = 0;
};

// An open folder. Every operation names one entry of it and reaches that entry through the
// open folder, never by a path: a folder renamed or swapped meanwhile changes neither what is
// reached nor the clean-up. Where the system resolves no name from an open folder (Windows'
// wide calls), its path is used, in the form that has no length limit. Owns its OS handle.
class Folder {
 public:
  virtual ~Folder() = default;

  // The path the folder was reached by, ending in a separator: for display and backups only.
  virtual const std::string& Path() const = 0;
  // What the folder itself is now; its identity (device and inode, or volume serial and file
  // index) is the same by whatever path or link it was reached. nullopt when the system does
  // not tell.
  virtual std::optional<FileInfo> Info() = 0;
  virtual Opened<DirectoryEnumeration> List() = 0;
  // A subfolder, through no symbolic link; a failure for anything else or a name that is not one
  // entry of this folder.
  virtual Opened<Folder> OpenFolder(const std::string& name) = 0;
  // What the entry is, without following a symbolic link; nullopt when nothing, or when it
  // cannot be asked: a question whose answer is no value, its reason is the system call's
  // (LastSystemError right after), as a failed Read's is.
  virtual std::optional<FileInfo> Query(const std::string& name) = 0;
  // The entry for reading; fails for links. A folder, FIFO or device is refused at the open
  // where the system tells what it opened at no cost (Windows); elsewhere (POSIX) it is opened
  // and Info() tells. OpenRegularFile refuses them everywhere.
  virtual Opened<ReadableFile> OpenForReading(const std::string& name) = 0;
  // Creates a new file; fails when anything of that name exists.
  virtual Opened<WritableFile> CreateNew(const std::string& name) = 0;
  // Creates a file without a name in the folder, which leaves nothing behind should the
  // process end before WritableFile::GiveName; a failure where the system or the folder cannot.
  virtual Opened<WritableFile> CreateUnnamed() = 0;
  // Moves the entry temporary of the folder "from" (this one or one on the same volume) over
  // this folder's entry target, which keeps the attributes it has. original is the target
  // open for reading: a backend that cannot replace an open file closes it first, one that can
  // keeps it open, and so its watch for writers, until the move is done.
  virtual Result ReplaceFile(Folder& from, const std::string& temporary, const std::string& target,
                             ReadableFile& original) = 0;
  Result ReplaceFile(const std::string& temporary, const std::string& target,
                     ReadableFile& original) {
    return ReplaceFile(*this, temporary, target, original);
  }
  // Swaps this folder's entry first with the entry second of "other" (this one or one on the
  // same volume) atomically, so each names the other's file; fails, changing nothing, where
  // the system cannot (the caller then replaces the plain way).
  virtual Result ExchangeFiles(const std::string& first, Folder& other,
                               const std::string& second) = 0;
  Result ExchangeFiles(const std::string& first, const std::string& second) {
    return ExchangeFiles(first, *this, second);
  }
  // Creates a subfolder that only this process's user may enter. Passing: one the caller
  // removes again when its work is done, refused where the folder would keep its name
  // (append-only), and marked so that a later run can tell a leftover of its own
  // (IsPassingFolderOfMine).
  virtual Result CreateFolder(const std::string& name, NameLife life) = 0;
  // Removes an empty subfolder.
  virtual Result RemoveFolder(const std::string& name) = 0;
  // Claims the folder for this handle among the processes that claim it too, until the handle
  // closes or its process ends: fails when another handle holds the claim. Done without a
  // claim where the system has none (Windows, where no leftover is ever cleared).
  virtual Result Claim() = 0;
  // Moves a file to a name where nothing may exist yet; fails, changing nothing, if something
  // does.
  virtual Result MoveNoReplace(const std::string& from, const std::string& to) = 0;
  virtual Result RemoveFile(const std::string& name) = 0;
  // Makes the folder's entries (a rename, a new file) durable.
  virtual Result Flush() = 0;
};

// Every operation the engine needs from the system. Each reports failure by its result, with
// the system's reason; none throws. Tests wrap a backend to inject failures.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual const PathRules& Rules() const = 0;

  // A folder as the user or the backup tree names it, links and all. Whatever lies beneath it
  // is reached from it through Folder::OpenFolder, one name at a time.
  virtual Opened<Folder> OpenFolder(const std::string& path) = 0;
  // What is at the path, without following a final symbolic link; nullopt when nothing.
  virtual std::optional<FileInfo> Query(const std::string& path) = 0;

  // Root of the backup tree, ending in a separator.
  virtual std::string BackupRoot() = 0;
  // Whether what the info describes may be trusted as this process's user's own: a folder of
  // that user's that no one else may write to, or a regular file of that user's with no other
  // name (no hard link planted to someone else's file). True where the system tells no owner
  // (Windows).
  virtual bool IsTrustedAsMine(const FileInfo& info) const = 0;
  // Whether the info describes a passing folder (Folder::CreateFolder) that a process of this
  // user made: only such a folder is ever taken for a leftover of an earlier run.
  virtual bool IsPassingFolderOfMine(const FileInfo& info) const = 0;
  // The drives a full-disk scan may walk, in their system order, with their kinds.
  virtual std::vector<Drive> Drives() = 0;
};

// The folder's entry open for reading when it is a regular file, its Info() known; a failure for
// anything else, with the system's reason (none when the entry is no regular file).
Opened<ReadableFile> OpenRegularFile(Folder& folder, const std::string& name);

// The backend of the system this program was built for.
FileSystem& SystemFileSystem();

// Whether the folder is the one every other hangs from ("/"), however it is named ("/tmp/..",
// a link to it, a bind mount of it): a scan of it is a scan of everything.
bool IsWholeFileSystem(FileSystem& fileSystem, const std::string& folder);

// The file system the scans of this process are given: the system's, unless a test put
// another in place. Read where a scan is set up, never inside an engine operation.
FileSystem& CurrentFileSystem();

// Puts a file system in place for the scans set up while it lives (tests).
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& replacement);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace pagescour::fs
