#pragma once

#include <cstdint>
#include <unordered_map>

namespace pagescour::fs {

// Tells which devices hold pseudo file systems (/proc, /sys, cgroup, ...): kernel views whose
// entries are nobody's files and may block or never end, so no walk enters them. Remembers
// each answer; one object serves one walk.
class PseudoFileSystemCheck {
 public:
  bool IsPseudo(std::uint64_t device);

 private:
  // Answers for every device of the mount table, read when a device is not known yet.
  void LearnMountTable();
  std::unordered_map<std::uint64_t, bool> known_;
};

}  // namespace pagescour::fs
