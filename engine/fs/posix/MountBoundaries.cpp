// Pseudo file systems are told by their type in the mount table, the same rule that makes
// them "no root" drives.
#include "engine/fs/PseudoFileSystems.h"

#include "engine/fs/posix/MountKinds.h"

namespace pagescour::fs {

bool PseudoFileSystemCheck::IsPseudo(std::uint64_t device) {
  auto known = known_.find(device);
  if (known == known_.end()) {
    // Mounts come and go during a long walk: a device never seen sends us to the table again.
    LearnMountTable();
    known = known_.try_emplace(device, false).first;
  }
  return known->second;
}

void PseudoFileSystemCheck::LearnMountTable() {
  for (const MountEntry& mount : ReadMountTable()) {
    known_.insert_or_assign(mount.device, KindOfFileSystemType(mount.type) == DriveKind::NoRoot);
  }
}

}  // namespace pagescour::fs
