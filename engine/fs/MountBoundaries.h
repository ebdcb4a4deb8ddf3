#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace pagescour::fs {

// Where the mounted file systems begin, as far as a walk needs to know. Reads the system's
// mount table when first asked and keeps the answers: one object serves one walk.
class MountBoundaries {
 public:
  // Whether the device holds a pseudo file system (/proc, /sys, cgroup, ...): kernel views
  // whose entries are nobody's files and may block or never end, so no walk enters them.
  bool IsPseudo(std::uint64_t device);

  // Whether another mount begins at this folder (a path without a final separator), even one
  // of the same file system, as a bind mount is.
  bool IsMountPoint(const std::string& folder);

 private:
  // Learns every device of the mount table; called when a device is not known yet.
  void LearnDevices();

  std::unordered_map<std::uint64_t, bool> pseudo_;
  std::unordered_set<std::string> mountPoints_;
  bool mountPointsRead_ = false;
};

}  // namespace pagescour::fs
