#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FileSystem.h"

namespace pagescour {

// The folders from where a walk started down to where it is, each reached from the one above
// by name. However deep the tree, the walk keeps few of them open: deep down, only every
// KeptFolderStride-th level keeps its folder while the walk is deeper still, and the others are
// opened again by name from the nearest kept one when the walk comes back to them.
class FolderChain {
 public:
  // Levels deeper than this give up their folder while the walk is beneath them.
  static constexpr std::size_t OpenLevelLimit = 64;
  static constexpr std::size_t KeptFolderStride = 16;

  // The folder beneath the deepest (any folder for the first), reached by name; null for one
  // that could not be reached, whose levels beneath are unreachable too.
  void Push(std::unique_ptr<fs::Folder> folder, std::string name);
  void Pop() { links_.pop_back(); }

  // The deepest folder, opened again if it was given up.
  struct Reached {
    fs::Folder* folder = nullptr;
    // Whether it could not be opened again just now, and why; a folder lost when a folder
    // above was already out of reach is not lost now.
    bool lostNow = false;
    fs::ErrorNumber error = 0;
  };
  Reached Deepest();
  // The deepest folder as Deepest left it, for work that outlives the walk's stay there.
  const std::shared_ptr<fs::Folder>& SharedDeepest() const { return links_.back().folder; }

 private:
  struct Link {
    std::shared_ptr<fs::Folder> folder;
    std::string name;
    bool givenUp = false;
  };
  std::vector<Link> links_;
};

// The levels of a depth-first walk: each a folder of the chain with its listing. Deep down,
// a level's listing is read whole and closed at once, so a walk holds a bounded number of
// descriptors however deep the tree; the entries still come in the listing's order.
class FolderWalk {
 public:
  // Starts the level of a folder beneath the deepest (or the first), whose listing is open.
  // entryAttributes: the folder's entry in its parent, as listed there.
  void Enter(std::unique_ptr<fs::Folder> folder, std::string name,
             fs::AttributeWord entryAttributes, std::unique_ptr<fs::DirectoryEnumeration> listing);

  bool Empty() const { return levels_.empty(); }

  // The deepest level's next entry; false at the end of its listing.
  bool Next(fs::DirectoryEntry& entry);
  // Once Next has returned false: why the listing ended early, 0 when it was read to its end.
  fs::ErrorNumber Failure() const;

  // The deepest level's folder, opened again if it was given up.
  FolderChain::Reached Folder() { return folders_.Deepest(); }
  const std::shared_ptr<fs::Folder>& SharedFolder() const { return folders_.SharedDeepest(); }
  // The deepest level's folder path, ending in a separator.
  const std::string& Dir() const { return levels_.back().dir; }
  std::uint64_t Device() const { return levels_.back().device; }

  // The deepest level, closed: what its folder's own entry is in the level above.
  struct Left {
    std::string name;  // empty for the folder the walk started in
    std::string path;  // without the final separator
    fs::AttributeWord entryAttributes = 0;
  };
  Left Leave();

 private:
  struct Level {
    std::string dir;
    std::string name;
    fs::AttributeWord entryAttributes = 0;
    std::uint64_t device = 0;
    std::unique_ptr<fs::DirectoryEnumeration> listing;
    // The listing read whole, where it was closed at once.
    std::vector<fs::DirectoryEntry> entries;
    std::size_t nextEntry = 0;
    fs::ErrorNumber failure = 0;
  };
  FolderChain folders_;
  std::vector<Level> levels_;
};

}  // namespace pagescour
