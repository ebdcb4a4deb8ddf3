#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/FileSystem.h"

namespace pagescour::fs {

// The drives of a mount table in /proc/self/mountinfo form, ordered by mount point; a file
// system mounted at several places (bind mounts) appears once.
std::vector<Drive> DrivesFromMountInfo(std::string_view mountInfo);

// The drives of this process's mount table.
std::vector<Drive> MountedDrives();

}  // namespace pagescour::fs
