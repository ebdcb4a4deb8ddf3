// The drive list of a POSIX system: its mounted file systems, read and classified with
// libmount, which knows the escapes of the table and which file system types are pseudo or
// network ones.
#include "engine/fs/linux/MountTable.h"

#include <libmount/libmount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/fs/linux/MountKinds.h"

namespace pagescour::fs {
namespace {

struct TableDeleter {
  void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IteratorDeleter {
  void operator()(libmnt_iter* iterator) const { mnt_free_iter(iterator); }
};
struct StreamDeleter {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

std::string OrEmpty(const char* text) { return text ? text : ""; }

bool IsOneOf(std::string_view type, std::initializer_list<std::string_view> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Whether the folder `inner` of a file system lies at or below the folder `outer`.
bool IsAtOrBelow(std::string_view inner, std::string_view outer) {
  if (!inner.starts_with(outer)) return false;
  return inner.size() == outer.size() || outer.ends_with('/') || inner[outer.size()] == '/';
}

// A later mount on the same mount point hides the earlier one: only the last is reachable.
std::vector<MountEntry> ReachableMounts(std::vector<MountEntry> mounts) {
  std::vector<MountEntry> reachable;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const bool hidden = std::any_of(mounts.begin() + i + 1, mounts.end(), [&](const auto& later) {
      return later.target == mounts[i].target;
    });
    if (!hidden) reachable.push_back(std::move(mounts[i]));
  }
  return reachable;
}

// A bind mount shows part of a file system that another mount already shows: walking both
// would treat the same files twice. Of mounts showing the same folder, the first is kept.
bool ShownElsewhere(const std::vector<MountEntry>& sorted, std::size_t index) {
  const MountEntry& mount = sorted[index];
  for (std::size_t other = 0; other < sorted.size(); ++other) {
    const MountEntry& candidate = sorted[other];
    if (other == index || candidate.device != mount.device) continue;
    if (candidate.root == mount.root ? other < index : IsAtOrBelow(mount.root, candidate.root)) {
      return true;
    }
  }
  return false;
}

bool ReadFlagFile(const std::string& path, bool& flag) {
  std::ifstream file(path);
  char first = 0;
  if (!file.get(first)) return false;
  flag = first == '1';
  return true;
}

std::string MountInfoText() {
  std::ifstream file("/proc/self/mountinfo", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view mountInfo) {
  if (mountInfo.empty()) return {};
  // libmount parses streams; a memory stream hands it the text without a temporary file.
  std::string text(mountInfo);
  std::unique_ptr<std::FILE, StreamDeleter> stream(fmemopen(text.data(), text.size(), "r"));
  std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table());
  std::unique_ptr<libmnt_iter, IteratorDeleter> iterator(mnt_new_iter(MNT_ITER_FORWARD));
  if (!stream || !table || !iterator) return {};
  mnt_table_parse_stream(table.get(), stream.get(), "mountinfo");

  std::vector<MountEntry> mounts;
  libmnt_fs* entry = nullptr;
  while (mnt_table_next_fs(table.get(), iterator.get(), &entry) == 0) {
    MountEntry mount;
    mount.target = OrEmpty(mnt_fs_get_target(entry));
    mount.root = OrEmpty(mnt_fs_get_root(entry));
    mount.type = OrEmpty(mnt_fs_get_fstype(entry));
    mount.source = OrEmpty(mnt_fs_get_source(entry));
    mount.device = mnt_fs_get_devno(entry);
    if (!mount.target.empty()) mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::vector<MountEntry> ReadMountTable() { return ParseMountInfo(MountInfoText()); }

DriveKind KindOfFileSystemType(std::string_view type) {
  if (IsOneOf(type, {"iso9660", "udf"})) return DriveKind::CdRom;
  if (IsOneOf(type, {"tmpfs", "ramfs", "rootfs"})) return DriveKind::RamDisk;
  const std::string name(type);
  // libmount does not count these as network file systems, though they are.
  if (mnt_fstype_is_netfs(name.c_str()) || IsOneOf(type, {"ceph", "fuse.ceph", "fuse.glusterfs",
                                                          "fuse.s3fs", "fuse.rclone", "lustre"})) {
    return DriveKind::Remote;
  }
  // libmount calls these pseudo, yet they hold real files: a container's root is an overlay.
  if (IsOneOf(type, {"overlay", "virtiofs"})) return DriveKind::Fixed;
  if (mnt_fstype_is_pseudofs(name.c_str())) return DriveKind::NoRoot;
  return DriveKind::Fixed;
}

std::vector<Drive> DrivesFromMountInfo(std::string_view mountInfo,
                                       const RemovableTest& isRemovable) {
  std::vector<MountEntry> mounts = ReachableMounts(ParseMountInfo(mountInfo));
  std::stable_sort(mounts.begin(), mounts.end(),
                   [](const auto& left, const auto& right) { return left.target < right.target; });
  std::vector<Drive> drives;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    if (ShownElsewhere(mounts, i)) continue;
    DriveKind kind = KindOfFileSystemType(mounts[i].type);
    if (kind == DriveKind::Fixed && isRemovable(mounts[i].device, mounts[i].source)) {
      kind = DriveKind::Removable;
    }
    drives.push_back(Drive{mounts[i].target, kind});
  }
  return drives;
}

std::vector<Drive> DrivesFromMountInfo(std::string_view mountInfo) {
  return DrivesFromMountInfo(mountInfo, &IsRemovableBlockDevice);
}

bool IsRemovableBlockDevice(std::uint64_t device, std::string_view source) {
  dev_t block = static_cast<dev_t>(device);
  if (major(block) == 0) {
    // An anonymous device number (btrfs, for one): ask the device node that was mounted.
    struct stat node {};
    const std::string path(source);
    if (!path.starts_with("/dev/") || stat(path.c_str(), &node) != 0 || !S_ISBLK(node.st_mode)) {
      return false;
    }
    block = node.st_rdev;
  }
  const std::string base =
      "/sys/dev/block/" + std::to_string(major(block)) + ":" + std::to_string(minor(block));
  bool removable = false;
  // A partition has no flag of its own; its disk, the folder above it, has.
  if (ReadFlagFile(base + "/removable", removable)) return removable;
  return ReadFlagFile(base + "/../removable", removable) && removable;
}

std::vector<Drive> MountedDrives() {
  std::vector<Drive> drives = DrivesFromMountInfo(MountInfoText());
  // Containers bind single files (/etc/hosts) into place: such a mount is no tree to walk.
  // Network mounts are not asked, since a lost server would hang the question.
  std::erase_if(drives, [](const Drive& drive) {
    if (drive.kind == DriveKind::Remote) return false;
    struct stat target {};
    return stat(drive.root.c_str(), &target) != 0 || !S_ISDIR(target.st_mode);
  });
  return drives;
}

}  // namespace pagescour::fs
