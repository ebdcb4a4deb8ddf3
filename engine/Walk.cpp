// The folder walk. Depth first in the file system's own order: a subfolder is walked the
// moment it is met and its own entry examined after its subtree. Each level is reached from
// the one above it by name (FolderWalk), however deep the tree.
#include "engine/Walk.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/BackupTree.h"
#include "engine/FolderWalk.h"
#include "engine/Infection.h"
#include "engine/OrderedScan.h"
#include "engine/PageTreatment.h"
#include "engine/Repair.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"
#include "engine/fs/MountBoundaries.h"

namespace pagescour {
namespace {

using fs::AttributeWord;
using fs::DirectoryEntry;

// Entries with any other bit (links, devices, compressed, offline...) are passed over.
constexpr AttributeWord EntryAttributeMask = 0x3F;

bool IsDotOrDotDot(const std::string& name) { return name == "." || name == ".."; }

// A folder's path as a notice shows it: without the final separator, unless it is a root.
std::string FolderShown(const std::string& path) {
  if (path.size() <= 1 || path.ends_with(":\\")) return path;
  const char last = path.back();
  return last == '/' || last == '\\' ? path.substr(0, path.size() - 1) : path;
}

class Walker {
 public:
  Walker(const ScanContext& context, StayOnFileSystem stay)
      : context_(context), stay_(stay), backupTree_(context.fileSystem) {}

  void Walk(const std::string& folder) {
    const fs::PathRules& rules = context_.fileSystem.Rules();
    if (rules.IsInBackupTree(backupTree_.RootPath(), rules.WithTrailingSeparator(folder))) return;
    fs::Opened<fs::Folder> root = context_.fileSystem.OpenFolder(folder);
    if (!root) return Tell(context_.sink, ScanEvent::FolderNotListed, folder, root.Error());
    WalkOpen(std::move(root).Take());
  }

  void WalkOpen(std::unique_ptr<fs::Folder> root) {
    const fs::PathRules& rules = context_.fileSystem.Rules();
    if (rules.IsInBackupTree(backupTree_.RootPath(), root->Path())) return;
    if (const std::optional<fs::FileInfo> info = root->Info(); info && backupTree_.IsRoot(*info)) {
      return;
    }
    if (!Enter(std::move(root), std::string(), 0)) return;
    if (ThreadsOf(context_.options) > 1) {
      ahead_ = std::make_unique<OrderedScan>(context_, scratch_, ThreadsOf(context_.options) - 1);
    }
    while (!levels_.Empty()) Step();
    if (ahead_) ahead_->Finish();
  }

 private:
  void Step();
  bool Enter(std::unique_ptr<fs::Folder> folder, std::string name, AttributeWord attributes);
  bool EnterSubfolder(fs::Folder& parent, const std::string& name, AttributeWord attributes);
  bool MayEnter(std::uint64_t device);
  // The backup tree reached by a path that does not spell its root (a link in it): it is
  // walked by no scan, however it is reached.
  bool IsBackupRootByOtherPath(fs::Folder& parent, const std::string& name);
  // Whether the entry was an earlier run's leftover, now cleared or told of.
  bool ClearedLeftover(fs::Folder& parent, const std::string& name, const std::string& path);
  bool WalkedAlready(fs::Folder& folder, std::optional<WalkedFolders::Identity>& identity);
  bool IsGone(fs::Folder& parent, const std::string& name, fs::ErrorNumber error);
  void EndLevel();
  fs::Folder* CurrentFolder();
  void Examine(fs::Folder* folder, const std::string& name, const std::string& path,
               AttributeWord attributes);
  void PassUnreachable(const DirectoryEntry& entry, const std::string& folderPath);
  void Treat(fs::Folder& folder, const std::string& name, const std::string& path);
  void AddAhead(fs::Folder* folder, const std::string& name, const std::string& path,
                AttributeWord attributes);
  void Notify(ScanEvent event, const std::string& path, fs::ErrorNumber error = 0);

  const ScanContext& context_;
  const StayOnFileSystem stay_;
  BackupTree backupTree_;
  Scratch scratch_;
  fs::MountBoundaries mounts_;
  FolderWalk levels_;
  // Pages tested ahead on other threads; null when the walk does everything itself.
  std::unique_ptr<OrderedScan> ahead_;
};

// Takes the next entry of the deepest level: a folder is entered at once, a file examined,
// unless a stop was asked for, which ends this level at its first file entry.
void Walker::Step() {
  DirectoryEntry entry;
  if (!levels_.Next(entry)) {
    if (const fs::ErrorNumber failure = levels_.Failure(); failure != 0) {
      Notify(ScanEvent::ListingCut, FolderShown(levels_.Dir()), failure);
    }
    return EndLevel();
  }
  if (IsDotOrDotDot(entry.name)) return;
  if (entry.nameLost) return PassUnreachable(entry, levels_.Dir());
  fs::Folder* folder = CurrentFolder();
  if (entry.attributes & fs::attribute::Directory) {
    if (folder == nullptr || !EnterSubfolder(*folder, entry.name, entry.attributes)) {
      Examine(CurrentFolder(), entry.name, levels_.Dir() + entry.name, entry.attributes);
    }
    return;
  }
  if (!context_.active) return EndLevel();
  Examine(folder, entry.name, levels_.Dir() + entry.name, entry.attributes);
}

bool Walker::EnterSubfolder(fs::Folder& parent, const std::string& name, AttributeWord attributes) {
  try {
    const fs::PathRules& rules = context_.fileSystem.Rules();
    const std::string entryPath = parent.Path() + name;
    if (rules.IsInBackupTree(backupTree_.RootPath(), rules.WithTrailingSeparator(entryPath))) {
      return false;
    }
    if (IsBackupRootByOtherPath(parent, name) || ClearedLeftover(parent, name, entryPath)) {
      return false;
    }
    // A bind mount inside a drive shows files of the drive's own device again: a drive's walk
    // leaves every mount to its own walk, not only those of other devices.
    if (stay_ == StayOnFileSystem::Yes && mounts_.IsMountPoint(entryPath)) return false;
    fs::Opened<fs::Folder> folder = parent.OpenFolder(name);
    if (!folder) {
      if (!IsGone(parent, name, folder.Error())) {
        Notify(ScanEvent::SubfolderNotEntered, entryPath, folder.Error());
      }
      return false;
    }
    return Enter(std::move(folder).Take(), name, attributes);
  } catch (...) {
    // Out of memory for a long name, say: this folder is not walked, the rest is.
    return false;
  }
}

bool Walker::IsBackupRootByOtherPath(fs::Folder& parent, const std::string& name) {
  if (name != backupTree_.RootName()) return false;
  const std::optional<fs::FileInfo> info = parent.Query(name);
  return info && info->IsFolder() && backupTree_.IsRoot(*info);
}

// A dry run changes nothing, leftovers included.
bool Walker::ClearedLeftover(fs::Folder& parent, const std::string& name, const std::string& path) {
  if (!IsTemporaryName(name) || context_.options.dryRun) return false;
  switch (ClearLeftover(context_.fileSystem, parent, name)) {
    case Leftover::Removed:
      Notify(ScanEvent::LeftoverRemoved, path);
      return true;
    case Leftover::Kept:
      Notify(ScanEvent::LeftoverKept, path);
      return true;
    case Leftover::NotOurs:
      break;
  }
  return false;
}

// Starts walking the folder; false when it is not walked at all (walked already in this run,
// unreadable, another file system it may not enter). The sink is told of the folder that
// cannot be listed, and of the folder to scan that lies on a pseudo file system.
bool Walker::Enter(std::unique_ptr<fs::Folder> folder, std::string name, AttributeWord attributes) {
  try {
    const bool isRoot = levels_.Empty();
    std::optional<WalkedFolders::Identity> identity;
    if (WalkedAlready(*folder, identity)) return false;
    fs::Opened<fs::DirectoryEnumeration> listing = folder->List();
    if (!listing) {
      Notify(isRoot ? ScanEvent::FolderNotListed : ScanEvent::SubfolderNotEntered,
             FolderShown(folder->Path()), listing.Error());
      return false;
    }
    if (!MayEnter(listing->Device())) {
      if (isRoot) Notify(ScanEvent::PseudoFileSystem, FolderShown(folder->Path()));
      return false;
    }
    if (identity) context_.options.walkedFolders->Add(*identity);
    levels_.Enter(std::move(folder), std::move(name), attributes, std::move(listing).Take());
    return true;
  } catch (...) {
    // Out of memory for a huge listing, say: this folder is not walked, the rest is.
    return false;
  }
}

// Whether the run walked this folder already, by another path or inside another folder; if not,
// identity receives what to note once it is walked. Without a run to share, never.
bool Walker::WalkedAlready(fs::Folder& folder, std::optional<WalkedFolders::Identity>& identity) {
  if (context_.options.walkedFolders == nullptr) return false;
  const std::optional<fs::FileInfo> info = folder.Info();
  // A folder whose identity the system does not tell is walked: better twice than never.
  if (!info) return false;
  identity = WalkedFolders::Identity{info->identity.device, info->identity.inode};
  return context_.options.walkedFolders->Contains(*identity);
}

// Whether an entry that could not be opened for the reason given is simply no longer there as
// what it was listed as: removed, or replaced by a file or a link. Such an entry is not told.
bool Walker::IsGone(fs::Folder& parent, const std::string& name, fs::ErrorNumber error) {
  if (fs::IsNoSuchEntry(error)) return true;
  const std::optional<fs::FileInfo> now = parent.Query(name);
  return now && !now->IsFolder();
}

bool Walker::MayEnter(std::uint64_t device) {
  if (levels_.Empty()) return !mounts_.IsPseudo(device);
  // Only a change of device is a mount to look at; the check stays off the per-folder path.
  if (device == levels_.Device()) return true;
  return stay_ == StayOnFileSystem::No && !mounts_.IsPseudo(device);
}

// The deepest level's folder; null when it could not be opened again: a folder renamed or
// removed meanwhile is not reached by any other way, and its remaining entries are examined
// unopened.
fs::Folder* Walker::CurrentFolder() {
  const FolderChain::Reached reached = levels_.Folder();
  if (reached.lostNow) {
    Notify(ScanEvent::SubfolderNotEntered, FolderShown(levels_.Dir()), reached.error);
  }
  return reached.folder;
}

// The deepest level is done: its listing and folder are closed, then its own entry examined
// in its parent.
void Walker::EndLevel() {
  const FolderWalk::Left left = levels_.Leave();
  if (levels_.Empty()) return;
  Examine(CurrentFolder(), left.name, left.path, left.entryAttributes);
}

// An entry whose name came back spelled wrongly, with no other name to reach it by: a folder
// or a page left unscanned is told, as any other part of the tree that could not be read.
void Walker::PassUnreachable(const DirectoryEntry& entry, const std::string& folderPath) {
  const bool isFolder = (entry.attributes & fs::attribute::Directory) != 0;
  if (!isFolder && !context_.active) return EndLevel();
  // Links and the other entries the walk passes over are not missed.
  if ((entry.attributes & fs::attribute::ReparsePoint) ||
      (!isFolder && (entry.attributes & ~EntryAttributeMask))) {
    return;
  }
  if (isFolder || IsWebPageFile(context_.fileSystem.Rules(), entry.name)) {
    Notify(ScanEvent::NameUnreachable, folderPath + entry.name);
  }
}

void Walker::Examine(fs::Folder* folder, const std::string& name, const std::string& path,
                     AttributeWord attributes) {
  if (attributes & ~EntryAttributeMask) return;
  try {
    if (ahead_) return AddAhead(folder, name, path, attributes);
    context_.sink.ShowScanning(path);
    // A folder is no page, whatever its name says: not opened as one.
    if (folder != nullptr && (attributes & fs::attribute::Directory) == 0) {
      Treat(*folder, name, path);
    }
  } catch (...) {
    // Whatever befalls one entry (a failed read, a failing display) ends only its treatment.
  }
}

void Walker::Treat(fs::Folder& folder, const std::string& name, const std::string& path) {
  ConcludeTest(context_, scratch_, folder, name, path, TestPage(context_, scratch_, folder, name));
}

// The entry as Examine would treat it, handed over to be tested ahead and reached in its
// turn. Only an entry examined in the deepest level's own folder is a page to treat.
void Walker::AddAhead(fs::Folder* folder, const std::string& name, const std::string& path,
                      AttributeWord attributes) {
  using Kind = OrderedScan::EntryKind;
  Kind kind = Kind::File;
  if (attributes & fs::attribute::Directory) {
    kind = Kind::Folder;
  } else if (folder != nullptr && IsWebPageFile(context_.fileSystem.Rules(), name)) {
    kind = Kind::Page;
  }
  ahead_->AddEntry(kind == Kind::Page ? levels_.SharedFolder() : nullptr, name, path, kind);
}

// Told in its place among the entries: after those met before it, before those met after.
void Walker::Notify(ScanEvent event, const std::string& path, fs::ErrorNumber error) {
  if (!ahead_) return Tell(context_.sink, event, path, error);
  try {
    ahead_->AddNotice(event, path, error);
  } catch (...) {
    // No memory for the notice's path: the scan goes on without it.
  }
}

}  // namespace

void ScanFolder(const ScanContext& context, const std::string& folder, StayOnFileSystem stay) {
  try {
    Walker(context, stay).Walk(folder);
  } catch (...) {
    // Only memory can fail outside an entry's treatment; the walk ends, the caller goes on.
  }
}

void ScanOpenFolder(const ScanContext& context, std::unique_ptr<fs::Folder> folder,
                    StayOnFileSystem stay) {
  try {
    if (folder) Walker(context, stay).WalkOpen(std::move(folder));
  } catch (...) {
    // As ScanFolder.
  }
}

}  // namespace pagescour
