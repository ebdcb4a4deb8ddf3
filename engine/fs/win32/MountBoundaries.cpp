// A Windows drive is one tree: no pseudo file systems below a drive letter, and folders that
// mount other volumes are walked like any folder.
#include "engine/fs/MountBoundaries.h"

namespace pagescour::fs {

bool MountBoundaries::IsPseudo(std::uint64_t) { return false; }

bool MountBoundaries::IsMountPoint(const std::string&) { return false; }

void MountBoundaries::LearnDevices() {}

}  // namespace pagescour::fs
