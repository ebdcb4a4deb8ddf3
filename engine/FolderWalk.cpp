// The path of a walk down a folder tree, kept without recursion: the depth of a tree is bounded
// neither by the thread's stack nor by the system's path limit or open-file limit.
#include "engine/FolderWalk.h"

namespace pagescour {

void FolderChain::Push(std::unique_ptr<fs::Folder> folder, std::string name) {
  const std::size_t depth = links_.size();
  // The parent is left for deeper down, unless it is one the walk keeps on the way.
  if (depth > OpenLevelLimit && (depth - 1) % KeptFolderStride != 0) {
    Link& parent = links_.back();
    parent.folder.reset();
    parent.givenUp = true;
  }
  links_.push_back(Link{std::move(folder), std::move(name)});
}

// Opened again from the nearest level above that kept its folder. A folder renamed or removed
// meanwhile is not reached by any other way: it stays out of reach, and is told once.
FolderChain::Reached FolderChain::Deepest() {
  Link& deepest = links_.back();
  if (!deepest.givenUp) return Reached{deepest.folder.get()};
  std::size_t kept = links_.size() - 1;
  while (kept > 0 && links_[kept].givenUp) --kept;
  fs::Folder* at = links_[kept].folder.get();
  const bool reachable = at != nullptr;
  fs::Opened<fs::Folder> opened = std::unique_ptr<fs::Folder>();
  for (std::size_t next = kept + 1; at != nullptr && next < links_.size(); ++next) {
    opened = at->OpenFolder(links_[next].name);
    at = opened.get();
  }
  Reached reached;
  if (!opened && reachable) reached = Reached{nullptr, true, opened.Error()};
  deepest.folder = std::move(opened).Take();
  deepest.givenUp = false;
  reached.folder = deepest.folder.get();
  return reached;
}

void FolderWalk::Enter(std::unique_ptr<fs::Folder> folder, std::string name,
                       fs::AttributeWord entryAttributes,
                       std::unique_ptr<fs::DirectoryEnumeration> listing) {
  Level level;
  level.dir = folder->Path();
  level.name = name;
  level.entryAttributes = entryAttributes;
  level.device = listing->Device();
  level.listing = std::move(listing);
  if (levels_.size() >= FolderChain::OpenLevelLimit) {
    fs::DirectoryEntry entry;
    while (level.listing->Next(entry)) level.entries.push_back(std::move(entry));
    level.failure = level.listing->Failure();
    level.listing.reset();
  }
  folders_.Push(std::move(folder), std::move(name));
  try {
    levels_.push_back(std::move(level));
  } catch (...) {
    folders_.Pop();
    throw;
  }
}

bool FolderWalk::Next(fs::DirectoryEntry& entry) {
  Level& level = levels_.back();
  if (level.listing) return level.listing->Next(entry);
  if (level.nextEntry == level.entries.size()) return false;
  entry = std::move(level.entries[level.nextEntry++]);
  return true;
}

fs::ErrorNumber FolderWalk::Failure() const {
  const Level& level = levels_.back();
  return level.listing ? level.listing->Failure() : level.failure;
}

FolderWalk::Left FolderWalk::Leave() {
  Level& level = levels_.back();
  Left left{std::move(level.name), level.dir.substr(0, level.dir.size() - 1),
            level.entryAttributes};
  levels_.pop_back();
  folders_.Pop();
  return left;
}

}  // namespace pagescour
