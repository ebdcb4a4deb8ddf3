// Extended attributes and inode flags through the plain calls glibc has (flistxattr,
// fgetxattr, fsetxattr, fremovexattr, FS_IOC_GETFLAGS). The ACL travels as the raw value of
// its attribute, exactly as the system keeps it: no library is needed to copy it whole, and
// the one thing read from it, the owning group's entry and the mask, is two fields of a
// format the kernel fixes (linux/posix_acl_xattr.h).
#include "engine/fs/linux/Attributes.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pagescour::fs {
namespace {

constexpr const char* AccessAcl = "system.posix_acl_access";
constexpr const char* Capability = "security.capability";

// A list or a value that grows between asking its size and reading it is asked again; a few
// times cover a busy file.
constexpr int ResizeRetries = 8;

// Flags a copy may carry: how the file is stored, dumped and timed. Not immutable or append-
// only, which would forbid the replace and the removal that follow; not what the file system
// sets by itself (extents, encryption, verity, inline data, huge file); not flags of folders;
// not DAX, which asks the device for more than storage.
constexpr std::uint32_t KeptInodeFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL |
                                         FS_NODUMP_FL | FS_NOATIME_FL | FS_JOURNAL_DATA_FL |
                                         FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL;

// ACL entry tags and the permission bits of one entry (linux/posix_acl.h).
constexpr std::uint16_t AclGroupObject = 0x04;
constexpr std::uint16_t AclMask = 0x10;
constexpr std::uint32_t AclVersion = 2;

// Reads what get(buffer, size) gives, asking for the size first (get with no buffer).
template <typename Get>
bool ReadSized(Get get, std::string& result) {
  for (int attempt = 0; attempt < ResizeRetries; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    result.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : get(result.data(), result.size());
    if (got >= 0) {
      result.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// The names of the file's extended attributes; none where the file system keeps them not.
bool ListNames(int fd, std::vector<std::string>& names) {
  std::string list;
  if (!ReadSized([fd](char* to, std::size_t size) { return ::flistxattr(fd, to, size); }, list)) {
    return errno == ENOTSUP;
  }
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find('\0', start), list.size());
    if (end > start) names.emplace_back(list, start, end - start);
    start = end + 1;
  }
  return true;
}

std::optional<std::uint32_t> InodeFlags(int fd) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return std::nullopt;
  return static_cast<std::uint32_t>(flags);
}

bool SetInodeFlags(int fd, std::uint32_t flags) {
  int value = static_cast<int>(flags);
  return ::ioctl(fd, FS_IOC_SETFLAGS, &value) == 0;
}

// Never fails: a file system without flags, or one that refuses a flag to this process
// (journalled data needs a capability), keeps the copy as it is, less that flag.
void KeepInodeFlags(int fd, std::optional<std::uint32_t> original) {
  const std::optional<std::uint32_t> current = original ? InodeFlags(fd) : std::nullopt;
  if (!current) return;
  const std::uint32_t wanted = (*current & ~KeptInodeFlags) | (*original & KeptInodeFlags);
  if (wanted == *current || SetInodeFlags(fd, wanted)) return;
  std::uint32_t given = *current;
  for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (((given ^ wanted) & bit) != 0 && SetInodeFlags(fd, given ^ bit)) given ^= bit;
  }
}

bool Has(const ExtendedAttributes& attributes, const std::string& name) {
  return std::any_of(attributes.values.begin(), attributes.values.end(),
                     [&](const auto& attribute) { return attribute.first == name; });
}

// Removes what the copy was given by the system at its creation and the original lacks: an
// ACL inherited from the folder's default one above all, which would grant what the original
// does not. Others (a label a new file always gets) only where the system lets them go.
bool DropOwnAttributes(int fd, const ExtendedAttributes& original) {
  std::vector<std::string> own;
  if (!ListNames(fd, own)) return false;
  for (const std::string& name : own) {
    if (Has(original, name)) continue;
    if (::fremovexattr(fd, name.c_str()) != 0 && name == AccessAcl) return false;
  }
  return true;
}

std::uint16_t Little16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The mode that grants without the ACL no more than the ACL did: the group bits of an ACL's
// mode are its mask, which a named user's entry may need while the owning group has less.
// Without the entries the group bits fall to the owning group's own entry under the mask;
// an ACL that cannot be read leaves the owner alone.
mode_t ModeWithoutAcl(mode_t mode, const std::string& acl) {
  constexpr std::size_t Header = 4, Entry = 8;
  if (acl.size() < Header || (acl.size() - Header) % Entry != 0 ||
      (Little16(acl, 0) | std::uint32_t{Little16(acl, 2)} << 16) != AclVersion) {
    return mode & ~mode_t{077};
  }
  mode_t group = 07, mask = 07;
  bool groupSeen = false;
  for (std::size_t at = Header; at < acl.size(); at += Entry) {
    const std::uint16_t tag = Little16(acl, at), permissions = Little16(acl, at + 2) & 07;
    if (tag == AclGroupObject) {
      group = permissions;
      groupSeen = true;
    } else if (tag == AclMask) {
      mask = permissions;
    }
  }
  if (!groupSeen) return mode & ~mode_t{077};
  return (mode & ~mode_t{070}) | ((group & mask) << 3);
}

// A backup copy belongs to its maker: set-id bits that would run as someone the original
// does not name are dropped, as the system drops them when a file changes hands.
mode_t BackupMode(mode_t mode, bool sameOwner, bool sameGroup) {
  if (!sameOwner) mode &= ~mode_t{S_ISUID | S_ISGID};
  if (!sameGroup) mode &= ~mode_t{S_ISGID};
  return mode;
}

// The copy may hold the value already: a label the system gave it at its creation, which this
// process may not be allowed to set again.
bool SetAttribute(int fd, const std::string& name, const std::string& value) {
  if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0) return true;
  std::string held;
  const auto get = [fd, &name](char* to, std::size_t size) {
    return ::fgetxattr(fd, name.c_str(), to, size);
  };
  return ReadSized(get, held) && held == value;
}

// Every attribute, each one a condition of success: a repaired page carries all that the
// original did. The mode is checked last, since the ACL sets its group bits.
bool KeepAll(int fd, const FileInfo& original, const ExtendedAttributes& attributes) {
  if (::fchmod(fd, static_cast<mode_t>(original.mode)) != 0) return false;
  for (const auto& [name, value] : attributes.values) {
    if (!SetAttribute(fd, name, value)) return false;
  }
  struct stat status {};
  return ::fstat(fd, &status) == 0 && (status.st_mode & 07777) == original.mode;
}

// What the copy's owner may give it. A file capability, like the set-user-id bit, is not
// carried to another owner; an ACL that cannot be given takes the group's extra access with
// it.
bool KeepWhatMayBe(int fd, const FileInfo& original, const ExtendedAttributes& attributes,
                   const struct stat& copy) {
  const bool sameOwner = copy.st_uid == original.owner;
  const mode_t mode =
      BackupMode(static_cast<mode_t>(original.mode), sameOwner, copy.st_gid == original.group);
  if (::fchmod(fd, mode) != 0) return false;
  for (const auto& [name, value] : attributes.values) {
    if (name == Capability && !sameOwner) continue;
    if (SetAttribute(fd, name, value) || name != AccessAcl) continue;
    if (::fchmod(fd, ModeWithoutAcl(mode, value)) != 0) return false;
  }
  return true;
}

}  // namespace

bool ReadAttributes(int fd, ExtendedAttributes& attributes) {
  attributes = ExtendedAttributes{};
  std::vector<std::string> names;
  if (!ListNames(fd, names)) return false;
  for (std::string& name : names) {
    std::string value;
    const auto get = [fd, &name](char* to, std::size_t size) {
      return ::fgetxattr(fd, name.c_str(), to, size);
    };
    if (ReadSized(get, value)) {
      attributes.values.emplace_back(std::move(name), std::move(value));
    } else if (errno != ENODATA) {  // ENODATA: removed since the listing
      return false;
    }
  }
  attributes.inodeFlags = InodeFlags(fd);
  return true;
}

bool KeepAttributes(int fd, const FileInfo& original, const ExtendedAttributes& attributes,
                    Ownership ownership) {
  struct stat copy {};
  if (::fstat(fd, &copy) != 0) return false;
  const bool keep = ownership == Ownership::Keep;
  // Owner first: changing it clears set-id bits and capabilities that come after.
  if (keep && (copy.st_uid != original.owner || copy.st_gid != original.group) &&
      ::fchown(fd, original.owner, original.group) != 0) {
    return false;
  }
  if (!DropOwnAttributes(fd, attributes)) return false;
  if (keep ? !KeepAll(fd, original, attributes) : !KeepWhatMayBe(fd, original, attributes, copy)) {
    return false;
  }
  KeepInodeFlags(fd, attributes.inodeFlags);
  return true;
}

bool KeepsEveryName(int folder) {
  const std::optional<std::uint32_t> flags = InodeFlags(folder);
  return flags && (*flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

}  // namespace pagescour::fs
