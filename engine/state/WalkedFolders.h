#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace pagescour {

// The folders a run of scans has walked, by identity (device and inode, or volume serial and
// file index): a folder met again, under another spelling, through a link or a bind mount, or
// inside another folder the run was given, is walked once. Used by one walk at a time.
class WalkedFolders {
 public:
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const Identity&) const = default;
  };

  bool Contains(const Identity& folder) const { return walked_.contains(folder); }
  void Add(const Identity& folder) { walked_.insert(folder); }

 private:
  struct Hash {
    std::size_t operator()(const Identity& folder) const {
      return std::hash<std::uint64_t>()(folder.index * 0x9E3779B97F4A7C15ull ^ folder.device);
    }
  };
  std::unordered_set<Identity, Hash> walked_;
};

}  // namespace pagescour
