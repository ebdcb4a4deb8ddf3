#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/FileSystem.h"

namespace pagescour::fs {

// Whether the block device behind a mount is marked removable. device is the mount's
// major:minor as one number; source is what was mounted ("/dev/sdb1", "server:/export").
using RemovableTest = std::function<bool(std::uint64_t device, std::string_view source)>;

// The drives of a mount table in /proc/self/mountinfo form, with removable devices told by
// the given test: ordered by mount point, a mount point covered by a later mount dropped, and
// a file system mounted at several places (bind mounts) listed once.
std::vector<Drive> DrivesFromMountInfo(std::string_view mountInfo,
                                       const RemovableTest& isRemovable);

// The kind of a mount of this file system type that is not removable.
DriveKind KindOfFileSystemType(std::string_view type);

// One mount of a mount table, as libmount parsed it (escapes undone).
struct MountEntry {
  std::string target;  // mount point
  std::string root;    // the folder of the file system that is mounted there
  std::string type;
  std::string source;
  std::uint64_t device = 0;
};

// Every mount of a table in /proc/self/mountinfo form, in table order; lines that do not
// parse are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view mountInfo);

// The mounts of this process's mount table.
std::vector<MountEntry> ReadMountTable();

// What sysfs says of the device: /sys/dev/block/MAJ:MIN/removable, or that of the disk a
// partition belongs to.
bool IsRemovableBlockDevice(std::uint64_t device, std::string_view source);

}  // namespace pagescour::fs
