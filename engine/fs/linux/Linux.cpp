// The file-system services over Linux's calls: openat2 (RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS confine every open beneath a folder's handle), renameat2 (an exchange,
// a move that replaces nothing), O_TMPFILE and Linux's ioctls for file flags. errno is read
// nowhere else, and only right after the call that failed, into the operation's result.

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/fs/FileSystem.h"
#include "engine/fs/linux/Attributes.h"
#include "engine/fs/linux/Beneath.h"
#include "engine/fs/linux/MountTable.h"
#include "platform/linux/Descriptor.h"

namespace pagescour::fs {
namespace {

bool IsHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

std::string_view NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

AttributeWord AttributesFromMode(mode_t mode, std::string_view name) {
  AttributeWord word = 0;
  if (S_ISDIR(mode)) {
    word = attribute::Directory;
  } else if (S_ISREG(mode)) {
    word = attribute::Archive;
  } else if (S_ISLNK(mode)) {
    word = attribute::ReparsePoint;
  } else {
    word = attribute::Device;
  }
  if ((mode & S_IWUSR) == 0 && !S_ISLNK(mode)) word |= attribute::ReadOnly;
  if (IsHiddenName(name)) word |= attribute::Hidden;
  return word;
}

FileInfo InfoFromStat(const struct stat& status, std::string_view name) {
  FileInfo info;
  info.attributes = AttributesFromMode(status.st_mode, name);
  info.identity.device = status.st_dev;
  info.identity.inode = status.st_ino;
  info.identity.size = static_cast<std::uint64_t>(status.st_size);
  info.identity.modifiedNanoseconds =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  info.mode = status.st_mode & 07777;
  info.owner = status.st_uid;
  info.group = status.st_gid;
  info.links = static_cast<std::uint32_t>(status.st_nlink);
  return info;
}

// The folder's own descriptor, shared by the folder and its listings, so a listing costs no
// copy of it and outlives nothing it reads through.
using SharedDescriptor = std::shared_ptr<const Descriptor>;

// Reads the entries straight from the system in large batches, as readdir would, without the
// calls fdopendir spends on a descriptor of its own.
class PosixDirectory final : public DirectoryEnumeration {
 public:
  PosixDirectory(SharedDescriptor folder, std::uint64_t device)
      : folder_(std::move(folder)), device_(device), batch_(BatchBytes) {}

  bool Next(DirectoryEntry& entry) override {
    if (at_ == filled_) {
      if (ended_) return false;
      const ssize_t count = ::getdents64(folder_->Get(), batch_.data(), batch_.size());
      if (count <= 0) {
        ended_ = true;
        failure_ = count < 0 ? static_cast<ErrorNumber>(errno) : 0;
        return false;
      }
      filled_ = static_cast<std::size_t>(count);
      at_ = 0;
    }
    const auto* found = reinterpret_cast<const struct dirent64*>(batch_.data() + at_);
    at_ += found->d_reclen;
    entry.name = found->d_name;
    entry.attributes = AttributesFromType(found->d_type, entry.name);
    return true;
  }

  std::uint64_t Device() const override { return device_; }
  ErrorNumber Failure() const override { return failure_; }

 private:
  // What readdir reads at a time: a folder of a few hundred entries in one call.
  static constexpr std::size_t BatchBytes = 32 * 1024;

  // The listing's type saves a stat per file; only file systems that do not fill it in
  // cost one.
  AttributeWord AttributesFromType(unsigned char type, const std::string& name) const {
    AttributeWord word = 0;
    switch (type) {
      case DT_DIR:
        word = attribute::Directory;
        break;
      case DT_REG:
        word = attribute::Archive;
        break;
      case DT_LNK:
        word = attribute::ReparsePoint;
        break;
      case DT_FIFO:
      case DT_SOCK:
      case DT_CHR:
      case DT_BLK:
        word = attribute::Device;
        break;
      default: {
        struct stat status {};
        if (::fstatat(folder_->Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
          return attribute::Device;  // vanished or unreadable: never opened as a page
        }
        return AttributesFromMode(status.st_mode, name) & ~attribute::ReadOnly;
      }
    }
    if (IsHiddenName(name)) word |= attribute::Hidden;
    return word;
  }

  SharedDescriptor folder_;
  std::uint64_t device_;
  std::vector<char> batch_;  // operator new aligns it for the records
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  bool ended_ = false;
  ErrorNumber failure_ = 0;
};

class PosixReadableFile final : public ReadableFile {
 public:
  PosixReadableFile(Descriptor fd, bool hidden) : fd_(std::move(fd)), hidden_(hidden) {}

  // Asked at the first call, not at the open: a page read to its end at once needs none.
  const FileInfo* Info() const override {
    if (!asked_) {
      asked_ = true;
      struct stat status {};
      if (::fstat(fd_.Get(), &status) == 0) {
        info_ = InfoFromStat(status, {});
        if (hidden_) info_->attributes |= attribute::Hidden;
      } else {
        error_ = errno;
      }
    }
    return info_ ? &*info_ : nullptr;
  }

  ErrorNumber InfoFailure() const override { return info_ ? 0 : error_; }

  std::int64_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t count = ::read(fd_.Get(), buffer, size);
      if (count >= 0) return count;
      if (errno != EINTR) return -1;
    }
  }

  Result Rewind() override { return Result::Of(::lseek(fd_.Get(), 0, SEEK_SET) == 0); }

  // The lease goes with the descriptor: a watched file closed here counts as written to.
  // Info() is asked first, since it stays valid afterwards.
  void Close() override {
    Info();
    fd_.Reset();
  }

  // A read lease: the system breaks it when anyone opens the file for writing and holds that
  // opener back meanwhile.
  Result WatchForWriters() override {
    if (IsNetworkShare()) return Result::Done();
    IgnoreLeaseBreakSignal();
    if (::fcntl(fd_.Get(), F_SETLEASE, F_RDLCK) == 0) {
      watching_ = true;
      return Result::Done();
    }
    // EAGAIN: open for writing somewhere. Other refusals (not the owner, a file system
    // without leases) only mean no watch.
    return errno == EAGAIN ? Result::FailedNow() : Result::Done();
  }

  bool WriterCameIn() const override {
    return watching_ && ::fcntl(fd_.Get(), F_GETLEASE) != F_RDLCK;
  }

  Result ReadExtendedAttributes(ExtendedAttributes& attributes) override {
    return Result::Of(ReadAttributes(fd_.Get(), attributes));
  }

 private:
  // NFS and SMB clients refuse a lease with EAGAIN whenever the server has not let them
  // cache the file, open for writing or not; and a lease there would see only this machine's
  // writers.
  bool IsNetworkShare() const {
    constexpr long Nfs = 0x6969, Cifs = 0xFF534D42, Smb2 = 0xFE534D42, Smb = 0x517B,
                   Ceph = 0x00C36400, Afs = 0x5346414F;
    struct statfs mounted {};
    if (::fstatfs(fd_.Get(), &mounted) != 0) return false;
    const long type = static_cast<long>(mounted.f_type);
    return type == Nfs || type == Cifs || type == Smb2 || type == Smb || type == Ceph ||
           type == Afs;
  }

  // A broken lease is told by SIGIO, whose default would end the program; the lease's state
  // is asked for instead.
  static void IgnoreLeaseBreakSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
      struct sigaction current {};
      if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        ::signal(SIGIO, SIG_IGN);
      }
    });
  }

  Descriptor fd_;
  bool hidden_;
  mutable bool asked_ = false;
  mutable std::optional<FileInfo> info_;
  mutable ErrorNumber error_ = 0;
  bool watching_ = false;
};

// A name that stands for one entry of a folder: not empty, no slash, not "." or "..".
bool IsOneEntry(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

class PosixWritableFile final : public WritableFile {
 public:
  // folder: where a file made without a name gets one; none for a named file.
  explicit PosixWritableFile(int fd, Descriptor folder = Descriptor())
      : fd_(fd), folder_(std::move(folder)) {}

  Result Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t count = ::write(fd_.Get(), data, size);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return Result::FailedNow();
      if (count == 0) return Result::Failed(ENOSPC);  // nothing taken: no room left
      data += count;
      size -= static_cast<std::size_t>(count);
    }
    return Result::Done();
  }

  // The data and the size are what a rename must not overtake; the inode's times are not.
  Result Flush() override { return Result::Of(::fdatasync(fd_.Get()) == 0); }

  Result KeepAttributesOf(ReadableFile& original, Ownership ownership) override {
    ExtendedAttributes attributes;
    if (Result read = original.ReadExtendedAttributes(attributes); !read) return read;
    const FileInfo* info = original.Info();
    if (info == nullptr) return Result::Failed(original.InfoFailure());
    return Result::Of(KeepAttributes(fd_.Get(), *info, attributes, ownership));
  }

  Result SetModifiedTime(std::int64_t nanoseconds) override {
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = nanoseconds / 1'000'000'000;
    times[1].tv_nsec = nanoseconds % 1'000'000'000;
    return Result::Of(::futimens(fd_.Get(), times) == 0);
  }

  // A link to the open file. Through the descriptor itself where this process may (it takes
  // the capability to read any folder), else through its name in /proc, which any owner may.
  Result GiveName(const std::string& name, NameLife life) override {
    if (!fd_.Valid() || !folder_.Valid() || !IsOneEntry(name)) return Result::Failed(EINVAL);
    if (life == NameLife::Passing && KeepsEveryName(folder_.Get())) return Result::Failed(EPERM);
    bool linked = ::linkat(fd_.Get(), "", folder_.Get(), name.c_str(), AT_EMPTY_PATH) == 0;
    if (!linked && errno == ENOENT) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
      linked =
          ::linkat(AT_FDCWD, self.c_str(), folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    if (!linked) return Result::FailedNow();
    folder_.Reset();
    return Result::Done();
  }

  Result Close() override {
    folder_.Reset();
    return Result::Of(fd_.Reset());
  }

 private:
  Descriptor fd_;
  Descriptor folder_;
};

Result Rename(int fromFolder, const std::string& from, int toFolder, const std::string& to,
              unsigned int flags) {
  if (!IsOneEntry(from) || !IsOneEntry(to)) return Result::Failed(EINVAL);
  return Result::Of(::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), flags) == 0);
}

// What a name that is no single entry of a folder is refused with.
template <typename T>
Opened<T> NoSuchEntry() {
  return Opened<T>::Failed(EINVAL);
}

// An open through OpenBeneath: its descriptor, or its failure.
Opened<Descriptor> Beneath(int folder, const std::string& name, int flags, mode_t mode = 0) {
  const int fd = OpenBeneath(folder, name, flags, mode);
  if (fd < 0) return Opened<Descriptor>::Failed(static_cast<ErrorNumber>(-fd));
  return std::make_unique<Descriptor>(fd);
}

// A passing folder's mark: private to its owner, and sticky, which no folder of ours needs
// otherwise, so that it is not mistaken for one the user made.
constexpr mode_t PassingFolderMode = S_ISVTX | S_IRWXU;

// A folder held open by its descriptor. Its entries are reached through it alone: a name is
// resolved beneath it and through no link, so a folder renamed, moved or swapped for a link
// while it is held changes nothing about what its operations reach.
class PosixFolder final : public Folder {
 public:
  PosixFolder(Descriptor fd, std::string path)
      : fd_(std::make_shared<const Descriptor>(std::move(fd))), path_(std::move(path)) {}

  const std::string& Path() const override { return path_; }

  std::optional<FileInfo> Info() override {
    struct stat status {};
    if (::fstat(Fd(), &status) != 0) return std::nullopt;
    device_ = status.st_dev;
    return InfoFromStat(status, NameOf(path_.substr(0, path_.size() - 1)));
  }

  // Through the folder's own descriptor: a folder that may be read but not searched is still
  // listed. Listings share its position, so a listing after the first starts from the first
  // entry again.
  Opened<DirectoryEnumeration> List() override {
    if (!device_) {
      struct stat status {};
      if (::fstat(Fd(), &status) != 0) return Opened<DirectoryEnumeration>::FailedNow();
      device_ = status.st_dev;
    }
    if (listed_ && ::lseek(Fd(), 0, SEEK_SET) != 0) {
      return Opened<DirectoryEnumeration>::FailedNow();
    }
    listed_ = true;
    return std::make_unique<PosixDirectory>(fd_, *device_);
  }

  Opened<Folder> OpenFolder(const std::string& name) override {
    if (!IsOneEntry(name)) return NoSuchEntry<Folder>();
    Opened<Descriptor> fd = Beneath(Fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!fd) return Opened<Folder>::Failed(fd.Error());
    return std::make_unique<PosixFolder>(std::move(*fd), path_ + name + "/");
  }

  std::optional<FileInfo> Query(const std::string& name) override {
    struct stat status {};
    if (!IsOneEntry(name) || ::fstatat(Fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
    return InfoFromStat(status, name);
  }

  Opened<ReadableFile> OpenForReading(const std::string& name) override {
    if (!IsOneEntry(name)) return NoSuchEntry<ReadableFile>();
    // O_NONBLOCK keeps a FIFO from hanging the open; it changes nothing for regular files.
    // Whatever took the name since the listing is opened too, and told by Info().
    Opened<Descriptor> fd = Beneath(Fd(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!fd) return Opened<ReadableFile>::Failed(fd.Error());
    return std::make_unique<PosixReadableFile>(std::move(*fd), IsHiddenName(name));
  }

  Opened<WritableFile> CreateNew(const std::string& name) override {
    if (!IsOneEntry(name)) return NoSuchEntry<WritableFile>();
    // Private until finished: the final mode is given just before the file is committed.
    Opened<Descriptor> fd = Beneath(Fd(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!fd) return Opened<WritableFile>::Failed(fd.Error());
    return std::make_unique<PosixWritableFile>(fd->Release());
  }

  // O_TMPFILE: systems or file systems without it refuse it (EOPNOTSUPP, EISDIR on kernels that
  // predate it, EINVAL), as does a folder that takes no new files; the caller names its files.
  // So does a process that could not name the file afterwards: one without /proc, where only
  // the capability to read any folder links a descriptor.
  Opened<WritableFile> CreateUnnamed() override {
    static const bool nameable = ::access("/proc/self/fd", F_OK) == 0;
    if (!nameable) return Opened<WritableFile>::Failed(EOPNOTSUPP);
    Descriptor fd(::openat(Fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!fd.Valid()) return Opened<WritableFile>::FailedNow();
    Descriptor folder(::fcntl(Fd(), F_DUPFD_CLOEXEC, 0));
    if (!folder.Valid()) return Opened<WritableFile>::FailedNow();
    return std::make_unique<PosixWritableFile>(fd.Release(), std::move(folder));
  }

  using Folder::ExchangeFiles;
  using Folder::ReplaceFile;

  // The original stays open, and its lease holds writers back, until the rename is done.
  Result ReplaceFile(Folder& from, const std::string& temporary, const std::string& target,
                     ReadableFile&) override {
    const int fromFd = FdOf(from);
    if (fromFd < 0) return Result::Failed(EXDEV);
    return Rename(fromFd, temporary, Fd(), target, 0);
  }

  Result ExchangeFiles(const std::string& first, Folder& other,
                       const std::string& second) override {
    const int otherFd = FdOf(other);
    if (otherFd < 0) return Result::Failed(EXDEV);
    return Rename(Fd(), first, otherFd, second, RENAME_EXCHANGE);
  }

  // mkdirat names one entry and follows no link: a link of that name makes it fail (EEXIST).
  Result CreateFolder(const std::string& name, NameLife life) override {
    if (!IsOneEntry(name)) return Result::Failed(EINVAL);
    if (life == NameLife::Passing && KeepsEveryName(Fd())) return Result::Failed(EPERM);
    const mode_t mode = life == NameLife::Passing ? PassingFolderMode : 0700;
    return Result::Of(::mkdirat(Fd(), name.c_str(), mode) == 0);
  }

  Result RemoveFolder(const std::string& name) override {
    if (!IsOneEntry(name)) return Result::Failed(EINVAL);
    return Result::Of(::unlinkat(Fd(), name.c_str(), AT_REMOVEDIR) == 0);
  }

  // An advisory lock of the open folder: a killed holder loses it with its descriptors.
  Result Claim() override { return Result::Of(::flock(Fd(), LOCK_EX | LOCK_NB) == 0); }

  Result MoveNoReplace(const std::string& from, const std::string& to) override {
    const Result moved = Rename(Fd(), from, Fd(), to, RENAME_NOREPLACE);
    if (moved || (moved.error != EINVAL && moved.error != ENOSYS)) return moved;
    if (!IsOneEntry(from) || !IsOneEntry(to)) return moved;
    // File systems without RENAME_NOREPLACE: a hard link fails just the same when the name
    // is taken.
    if (::linkat(Fd(), from.c_str(), Fd(), to.c_str(), 0) != 0) return Result::FailedNow();
    ::unlinkat(Fd(), from.c_str(), 0);
    return Result::Done();
  }

  Result RemoveFile(const std::string& name) override {
    if (!IsOneEntry(name)) return Result::Failed(EINVAL);
    return Result::Of(::unlinkat(Fd(), name.c_str(), 0) == 0);
  }

  Result Flush() override { return Result::Of(::fsync(Fd()) == 0); }

 private:
  int Fd() const { return fd_->Get(); }

  // Another folder of this backend, for a move between two; -1 for any other.
  static int FdOf(Folder& folder) {
    if (const auto* posix = dynamic_cast<const PosixFolder*>(&folder)) return posix->Fd();
    return -1;
  }

  SharedDescriptor fd_;  // O_RDONLY: a descriptor opened only for its path cannot be flushed
  std::string path_;
  // The device an open folder lives on never changes: asked once, by Info() or the listing.
  std::optional<std::uint64_t> device_;
  bool listed_ = false;
};

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const struct passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
    return entry->pw_dir;
  }
  return "/root";
}

class PosixFileSystem final : public FileSystem {
 public:
  const PathRules& Rules() const override { return rules_; }

  // The folder itself is reached as the user named it, links and all.
  Opened<Folder> OpenFolder(const std::string& path) override {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) return Opened<Folder>::FailedNow();
    return std::make_unique<PosixFolder>(std::move(fd), rules_.WithTrailingSeparator(path));
  }

  std::optional<FileInfo> Query(const std::string& path) override {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return InfoFromStat(status, NameOf(path));
  }

  std::string BackupRoot() override { return HomeFolder() + "/!pagescour/"; }

  std::vector<Drive> Drives() override { return MountedDrives(); }

  bool IsTrustedAsMine(const FileInfo& info) const override {
    if (info.owner != ::geteuid()) return false;
    if (info.IsFolder()) return (info.mode & (S_IWGRP | S_IWOTH)) == 0;
    return info.IsRegularFile() && info.links == 1;
  }

  bool IsPassingFolderOfMine(const FileInfo& info) const override {
    // A folder made in a set-group-id folder inherits that bit.
    return info.IsFolder() && info.owner == ::geteuid() &&
           (info.mode & ~S_ISGID) == PassingFolderMode;
  }

 private:
  PosixPathRules rules_;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace pagescour::fs
