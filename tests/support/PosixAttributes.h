#pragma once

// Helpers for the tests of what a Linux file carries beside its content and mode: extended
// attributes by their names, POSIX ACLs as the system keeps them, inode flags, and a scratch
// file system that keeps none of these.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "tests/support/Fixture.h"

namespace pagescour::testing {

inline constexpr const char* AccessAcl = "system.posix_acl_access";
inline constexpr const char* DefaultAcl = "system.posix_acl_default";

// One entry of a POSIX ACL: tag, permission bits (r 4, w 2, x 1) and, for a named user or
// group, its id.
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id = 0xFFFFFFFF;
};
inline constexpr std::uint16_t AclUserObject = 0x01, AclUser = 0x02, AclGroupObject = 0x04,
                               AclGroup = 0x08, AclMask = 0x10, AclOther = 0x20;

// The value of "system.posix_acl_access" for these entries, byte for byte as setfacl writes
// it: version 2, then each entry little-endian, in the order of the tags.
inline std::string Acl(std::initializer_list<AclEntry> entries) {
  std::string value;
  auto put = [&](std::uint32_t number, int bytes) {
    for (int at = 0; at < bytes; ++at) value += static_cast<char>((number >> (8 * at)) & 0xFF);
  };
  put(2, 4);
  for (const AclEntry& entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return value;
}

// The value, or nullopt when the file has no such attribute.
inline std::optional<std::string> AttributeOf(const std::string& path, const std::string& name) {
  char buffer[65536];
  const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), buffer, sizeof buffer);
  if (size < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(size));
}

inline bool SetAttribute(const std::string& path, const std::string& name,
                         const std::string& value) {
  return ::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// Every attribute of the file with its value.
inline std::map<std::string, std::string> AttributesOf(const std::string& path) {
  std::map<std::string, std::string> attributes;
  char names[65536];
  const ssize_t size = ::llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::string(names + at).size()) + 1) {
    const std::string name(names + at);
    if (auto value = AttributeOf(path, name)) attributes[name] = *value;
  }
  return attributes;
}

// Whether a file in folder can hold the attribute: the file system and this process's rights
// allow it (trusted.* and security.* want an administrator).
inline bool CanHold(const std::string& folder, const std::string& name, const std::string& value) {
  const std::string probe = folder + "/attribute-probe";
  WriteFile(probe, "");
  const bool held = SetAttribute(probe, name, value);
  ::unlink(probe.c_str());
  return held;
}

inline std::optional<std::uint32_t> InodeFlagsOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int flags = 0;
  const bool read = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  if (!read) return std::nullopt;
  return static_cast<std::uint32_t>(flags);
}

// Adds (or with add false, removes) flags; false where the file system or the rights refuse.
inline bool ChangeInodeFlags(const std::string& path, std::uint32_t change, bool add = true) {
  const std::optional<std::uint32_t> flags = InodeFlagsOf(path);
  if (!flags) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int value = static_cast<int>(add ? *flags | change : *flags & ~change);
  const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &value) == 0;
  if (fd >= 0) ::close(fd);
  return set;
}

// A ramfs, which keeps no extended attribute and no inode flag, mounted on a fresh folder for
// the life of the object; Mounted() is false where this process may not mount.
class ScratchRamfs {
 public:
  ScratchRamfs() : mounted_(::mount("pagescour", folder_.Path().c_str(), "ramfs", 0, "") == 0) {}
  ~ScratchRamfs() {
    if (mounted_) ::umount2(folder_.Path().c_str(), MNT_DETACH);
  }
  ScratchRamfs(const ScratchRamfs&) = delete;
  ScratchRamfs& operator=(const ScratchRamfs&) = delete;

  bool Mounted() const { return mounted_; }
  std::string operator/(const std::string& relative) const { return folder_ / relative; }
  const std::string& Path() const { return folder_.Path(); }

 private:
  TempFolder folder_;
  bool mounted_;
};

}  // namespace pagescour::testing
