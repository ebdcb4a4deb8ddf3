// The mount-table reader and classifier on any text: no crash, and a drive list that keeps
// its promises: ordered by mount point, each mount point once, each one a mount of the table.

#include <algorithm>
#include <set>

#include "engine/fs/linux/MountKinds.h"
#include "engine/fs/linux/MountTable.h"
#include "fuzz/FuzzCheck.h"

using namespace pagescour;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<fs::MountEntry> mounts = fs::ParseMountInfo(text);
  std::set<std::string> targets;
  for (const fs::MountEntry& mount : mounts) {
    FUZZ_CHECK(!mount.target.empty());
    targets.insert(mount.target);
    const fs::DriveKind kind = fs::KindOfFileSystemType(mount.type);
    FUZZ_CHECK(kind >= fs::DriveKind::Unknown && kind <= fs::DriveKind::RamDisk);
  }
  // The removable test asks nothing of the system here: odd devices count as removable.
  const std::vector<fs::Drive> drives = fs::DrivesFromMountInfo(
      text, [](std::uint64_t device, std::string_view) { return (device & 1) != 0; });
  FUZZ_CHECK(drives.size() <= targets.size());
  for (std::size_t i = 0; i < drives.size(); ++i) {
    FUZZ_CHECK(targets.contains(drives[i].root));
    if (i > 0) FUZZ_CHECK(drives[i - 1].root < drives[i].root);
  }
  return 0;
}
