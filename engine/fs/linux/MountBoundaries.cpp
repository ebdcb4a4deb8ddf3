// Pseudo file systems are told by their type in the mount table, the same rule that makes
// them "no root" drives.
#include "engine/fs/MountBoundaries.h"

#include "engine/fs/linux/MountKinds.h"

namespace pagescour::fs {

bool MountBoundaries::IsPseudo(std::uint64_t device) {
  auto known = pseudo_.find(device);
  if (known == pseudo_.end()) {
    // Mounts come and go during a long walk: a device never seen sends us to the table again.
    LearnDevices();
    known = pseudo_.try_emplace(device, false).first;
  }
  return known->second;
}

bool MountBoundaries::IsMountPoint(const std::string& folder) {
  if (!mountPointsRead_) {
    for (MountEntry& mount : ReadMountTable()) mountPoints_.insert(std::move(mount.target));
    mountPointsRead_ = true;
  }
  return mountPoints_.contains(folder);
}

void MountBoundaries::LearnDevices() {
  for (const MountEntry& mount : ReadMountTable()) {
    pseudo_.insert_or_assign(mount.device, KindOfFileSystemType(mount.type) == DriveKind::NoRoot);
  }
}

}  // namespace pagescour::fs
