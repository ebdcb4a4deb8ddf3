// The undo of a repair, driven by the backup tree: only pages that have a backup can be put
// back. The scan's walk never enters that tree; this one walks it the same way (FolderWalk),
// with the folders of the pages beside it.
#include "engine/Restore.h"

#include <memory>
#include <optional>
#include <vector>

#include "engine/BackupTree.h"
#include "engine/FolderWalk.h"
#include "engine/Infection.h"
#include "engine/Repair.h"

namespace pagescour {
namespace {

// One page whose backup was found, and what became of it.
struct RestoreReport {
  std::string path;    // the page
  std::string backup;  // its backup copy
  RestoreOutcome outcome = RestoreOutcome::Unreadable;
  // What the repair that is undone removed: what the backup holds of the codes.
  Findings findings;
  // The system's reason where a system call failed, else 0.
  fs::ErrorNumber error = 0;
};

// The page as it was before the repair, as the repair left it, or neither.
enum class PageState { AsBackedUp, AsRepaired, Changed };

// Where the pages of one level of the backup tree are: their folder, open, or why it is not.
// Once the walk enters the level, the folder is held in the walk's chain of page folders.
struct PageSide {
  std::unique_ptr<fs::Folder> folder;
  std::string path;  // ends in a separator; empty where the level copies no folder
  fs::ErrorNumber error = 0;
  // The level copies no folder at all: the levels beneath it are roots, opened by their path.
  bool childrenAreRoots = false;

  void Open(fs::Opened<fs::Folder> opened) {
    error = opened.Error();
    folder = std::move(opened).Take();
  }
};

class Restorer {
 public:
  Restorer(const RestoreRequest& request, ScanSink& sink)
      : request_(request),
        sink_(sink),
        rules_(request.fileSystem.Rules()),
        backupRoot_(request.fileSystem.BackupRoot()) {}

  // Walks the backup folder depth first, a subfolder the moment it is met, with the pages'
  // folder beside it.
  void Walk(std::unique_ptr<fs::Folder> backupRoot, PageSide pages) {
    fs::Opened<fs::DirectoryEnumeration> listing = backupRoot->List();
    if (!listing) {
      return Tell(sink_, ScanEvent::BackupFolderNotRead, backupRoot->Path(), listing.Error());
    }
    backups_.Enter(std::move(backupRoot), std::string(), 0, std::move(listing).Take());
    EnterPages(std::move(pages), std::string());
    while (!backups_.Empty() && request_.active) Step();
  }

  // The page side of a backup folder path, for the first level of a walk: the folder that the
  // level copies, opened as the user or the system names it.
  PageSide RootPages(const std::string& backupFolder) {
    PageSide pages;
    const std::optional<std::string> probe =
        rules_.OriginalPath(backupRoot_, rules_.WithTrailingSeparator(backupFolder) + "x.rename");
    if (!probe) {
      pages.childrenAreRoots = true;
      return pages;
    }
    pages.path = std::string(rules_.FolderPart(*probe));
    pages.Open(request_.fileSystem.OpenFolder(pages.path));
    return pages;
  }

  // A subfolder of the backup tree that may be trusted; null, told, for one that may not.
  std::unique_ptr<fs::Folder> OpenTrusted(fs::Folder& backup, const std::string& name) {
    fs::Opened<fs::Folder> sub = backup.OpenFolder(name);
    if (!sub) {
      Tell(sink_, ScanEvent::BackupFolderNotRead, backup.Path() + name, sub.Error());
      return nullptr;
    }
    if (!IsTrusted(*sub)) return nullptr;
    return sub;
  }

  bool IsTrusted(fs::Folder& folder) {
    const std::optional<fs::FileInfo> info = folder.Info();
    if (info && request_.fileSystem.IsTrustedAsMine(*info)) return true;
    Tell(sink_, ScanEvent::BackupFolderRefused, folder.Path());
    return false;
  }

 private:
  PageSide PagesBeneath(fs::Folder* parentFolder, const PageSide& parent, fs::Folder& backup,
                        const std::string& name);
  // Takes the next entry of the deepest level of the backup tree.
  void Step();
  void EnterSubfolder(fs::Folder& backup, const std::string& name);
  void EnterPages(PageSide pages, const std::string& name);
  void Leave();
  // The folder of the deepest level's pages, opened again if the walk gave it up; null, with
  // the reason in the level's page side, when it cannot be reached.
  fs::Folder* PageFolder();
  void Consider(fs::Folder& backupFolder, const std::string& backupName);
  // The page name a backup stands for; none when it stands for no web page of the folder.
  std::optional<std::string> PageNameOf(const std::string& backupName, fs::Folder* pageFolder);
  // None for a page equal to its backup, which has nothing to put back.
  std::optional<RestoreOutcome> Restore(fs::Folder& backupFolder, const std::string& backupName,
                                        fs::Folder& pageFolder, const std::string& pageName,
                                        RestoreReport& report);
  PageState StateOf(fs::ReadableFile& page, fs::ReadableFile& backup, const Findings& findings);

  // The page's outcome, as every display of a scan takes it, counted.
  void Report(const RestoreReport& report);

  const RestoreRequest& request_;
  ScanSink& sink_;
  Tally counts_;
  const fs::PathRules& rules_;
  const std::string backupRoot_;
  Scratch scratch_;
  FolderWalk backups_;
  // Beside each level of the backup tree: the folder of pages it copies (its folder held in
  // pageFolders_).
  std::vector<PageSide> pageSides_;
  FolderChain pageFolders_;
};

void Restorer::Step() {
  fs::DirectoryEntry entry;
  if (!backups_.Next(entry)) {
    if (const fs::ErrorNumber failure = backups_.Failure(); failure != 0) {
      Tell(sink_, ScanEvent::BackupFolderNotRead, backups_.Dir(), failure);
    }
    return Leave();
  }
  if (entry.name == "." || entry.name == "..") return;
  const FolderChain::Reached backup = backups_.Folder();
  if (backup.lostNow) Tell(sink_, ScanEvent::BackupFolderNotRead, backups_.Dir(), backup.error);
  // A level of the backup tree moved away meanwhile: its remaining entries are not reached.
  if (backup.folder == nullptr) return;
  if (entry.attributes & fs::attribute::Directory) {
    EnterSubfolder(*backup.folder, entry.name);
  } else if ((entry.attributes & (fs::attribute::ReparsePoint | fs::attribute::Device)) == 0) {
    Consider(*backup.folder, entry.name);
  }
}

void Restorer::EnterSubfolder(fs::Folder& backup, const std::string& name) {
  std::unique_ptr<fs::Folder> sub = OpenTrusted(backup, name);
  if (!sub) return;
  fs::Opened<fs::DirectoryEnumeration> listing = sub->List();
  if (!listing) return Tell(sink_, ScanEvent::BackupFolderNotRead, sub->Path(), listing.Error());
  PageSide pages = PagesBeneath(PageFolder(), pageSides_.back(), *sub, name);
  backups_.Enter(std::move(sub), name, fs::attribute::Directory, std::move(listing).Take());
  EnterPages(std::move(pages), name);
}

void Restorer::EnterPages(PageSide pages, const std::string& name) {
  pageFolders_.Push(std::move(pages.folder), name);
  pageSides_.push_back(std::move(pages));
}

void Restorer::Leave() {
  backups_.Leave();
  pageFolders_.Pop();
  pageSides_.pop_back();
}

fs::Folder* Restorer::PageFolder() {
  const FolderChain::Reached reached = pageFolders_.Deepest();
  if (reached.lostNow) pageSides_.back().error = reached.error;
  return reached.folder;
}

// A level beneath one whose folder is open is reached from it, one name through no link; a
// failure there stands for every page beneath. Only beneath a level that copies no folder (the
// backup tree's root on Windows, whose levels are drives) is a folder opened by its path.
PageSide Restorer::PagesBeneath(fs::Folder* parentFolder, const PageSide& parent,
                                fs::Folder& backup, const std::string& name) {
  if (!parentFolder && !parent.childrenAreRoots) {
    return PageSide{nullptr, parent.path + name + rules_.Separator(), parent.error};
  }
  if (!parentFolder) return RootPages(backup.Path());
  PageSide pages;
  pages.path = parent.path + name + rules_.Separator();
  pages.Open(parentFolder->OpenFolder(name));
  return pages;
}

std::optional<std::string> Restorer::PageNameOf(const std::string& backupName,
                                                fs::Folder* pageFolder) {
  if (!BackupTree::IsShortenedName(backupName)) {
    std::optional<std::string> name = BackupTree::PageName(backupName);
    if (!name || !IsWebPageFile(rules_, *name)) return std::nullopt;
    return name;
  }
  // A name too long for its backup's: the folder's entry whose backup this would be.
  if (!pageFolder) return std::nullopt;
  std::unique_ptr<fs::DirectoryEnumeration> listing = pageFolder->List();
  fs::DirectoryEntry entry;
  while (listing && listing->Next(entry)) {
    if (BackupTree::BackupName(entry.name) == backupName && IsWebPageFile(rules_, entry.name)) {
      return entry.name;
    }
  }
  return std::nullopt;
}

void Restorer::Consider(fs::Folder& backupFolder, const std::string& backupName) {
  try {
    fs::Folder* pageFolder = PageFolder();
    const PageSide& pages = pageSides_.back();
    const std::optional<std::string> pageName = PageNameOf(backupName, pageFolder);
    // Only backups of web pages are ours; a ".part" is a backup never finished.
    if (!pageName) return;
    RestoreReport report;
    report.backup = backupFolder.Path() + backupName;
    report.path = pages.path + *pageName;
    std::optional<RestoreOutcome> outcome;
    if (!pageFolder) {
      report.error = pages.error;
      outcome = fs::IsNoSuchEntry(pages.error) ? RestoreOutcome::PageMissing
                                               : RestoreOutcome::Unreachable;
    } else {
      outcome = Restore(backupFolder, backupName, *pageFolder, *pageName, report);
    }
    if (!outcome) return;
    report.outcome = *outcome;
    Report(report);
  } catch (...) {
    // Out of memory for one page: the rest are still put back.
  }
}

void Restorer::Report(const RestoreReport& report) {
  PageOutcome outcome;
  outcome.path = report.path;
  outcome.backup = report.backup;
  outcome.findings = report.findings;
  ++counts_.infected;
  switch (report.outcome) {
    case RestoreOutcome::Restored:
    case RestoreOutcome::Restorable:
      outcome.treatment =
          report.outcome == RestoreOutcome::Restored ? Treatment::Restored : Treatment::Restorable;
      ++counts_.cleaned;
      break;
    default:
      outcome.treatment = Treatment::NotRestored;
      outcome.failure = PageProblem{EventOf(report.outcome), report.error};
      outcome.notices.push_back({EventOf(report.outcome), report.path, report.error});
      ++counts_.failed;
      break;
  }
  sink_.Treated(outcome, counts_);
}

PageState Restorer::StateOf(fs::ReadableFile& page, fs::ReadableFile& backup,
                            const Findings& findings) {
  if (SameBytesWithout(page, backup, {}, request_.pieceSize)) return PageState::AsBackedUp;
  if (SameBytesWithout(page, backup, findings.removed, request_.pieceSize)) {
    return PageState::AsRepaired;
  }
  return PageState::Changed;
}

// Everything goes through the page's folder, as a repair does.
std::optional<RestoreOutcome> Restorer::Restore(fs::Folder& backupFolder,
                                                const std::string& backupName,
                                                fs::Folder& pageFolder, const std::string& pageName,
                                                RestoreReport& report) {
  const fs::Opened<fs::ReadableFile> backup = fs::OpenRegularFile(backupFolder, backupName);
  if (!backup) {
    report.error = backup.Error();
    return RestoreOutcome::Unreadable;
  }
  // A hard link planted in the tree to someone else's file is no backup of ours.
  if (!request_.fileSystem.IsTrustedAsMine(*backup->Info())) return RestoreOutcome::BackupRefused;
  const fs::Opened<fs::ReadableFile> current = fs::OpenRegularFile(pageFolder, pageName);
  if (!current) {
    report.error = current.Error();
    const std::optional<fs::FileInfo> info = pageFolder.Query(pageName);
    return info && info->IsRegularFile() ? RestoreOutcome::Unreadable : RestoreOutcome::PageMissing;
  }
  // Watched before the first byte is read: a write the comparison could miss is noticed.
  if (!current->WatchForWriters()) return RestoreOutcome::Unreadable;
  if (const fs::Result read = FindRemovals(*backup, request_.matcher, request_.occurrences,
                                           scratch_, request_.pieceSize, report.findings);
      !read) {
    report.error = read.error;
    return RestoreOutcome::Unreadable;
  }
  const PageState state = StateOf(*current, *backup, report.findings);
  if (state == PageState::AsBackedUp) return std::nullopt;
  if (state == PageState::Changed && !request_.force) return RestoreOutcome::ChangedSince;
  if (request_.dryRun) return RestoreOutcome::Restorable;

  const fs::Opened<TemporaryFile> temp =
      WriteReplacement(pageFolder, *backup, {}, *current, scratch_, request_.pieceSize);
  if (!temp) {
    report.error = temp.Error();
    return RestoreOutcome::NotWritten;
  }
  // The page stays open until the replace is done: writers who come meanwhile wait.
  const fs::Result committed = temp->CommitOver(pageName, *current);
  if (committed) return RestoreOutcome::Restored;
  report.error = committed.error;
  return RestoreOutcome::NotWritten;
}

// The folder of pages that a folder of the backup tree copies, by its path; none for a level
// that copies no folder (the root, and on Windows the drives' level above it).
std::optional<std::string> PageFolderOf(const fs::PathRules& rules, const std::string& backupRoot,
                                        const std::string& backupFolder) {
  const std::optional<std::string> probe =
      rules.OriginalPath(backupRoot, rules.WithTrailingSeparator(backupFolder) + "x.rename");
  if (!probe) return std::nullopt;
  return std::string(rules.FolderPart(*probe));
}

std::optional<fs::FileIdentity> FolderIdentity(fs::FileSystem& fileSystem,
                                               const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  const std::unique_ptr<fs::Folder> folder = fileSystem.OpenFolder(*path);
  const std::optional<fs::FileInfo> info = folder ? folder->Info() : std::nullopt;
  if (!info) return std::nullopt;
  return info->identity;
}

// The subfolder of backup that copies the page folder its level names, where no subfolder has
// that name: one whose name reaches the same folder beside it. The earlier Windows backend
// reached a name outside the ANSI code page by its 8.3 short name and copied that name into the
// tree; the short name still opens the folder. Null where none does.
std::unique_ptr<fs::Folder> OpenLevelByAnotherName(fs::FileSystem& fileSystem,
                                                   const std::string& backupRoot,
                                                   fs::Folder& backup, const std::string& level) {
  const fs::PathRules& rules = fileSystem.Rules();
  const std::optional<fs::FileIdentity> wanted =
      FolderIdentity(fileSystem, PageFolderOf(rules, backupRoot, backup.Path() + level));
  if (!wanted) return nullptr;
  const std::unique_ptr<fs::DirectoryEnumeration> listing = backup.List();
  fs::DirectoryEntry entry;
  while (listing && listing->Next(entry)) {
    if (entry.name == "." || entry.name == ".." ||
        (entry.attributes & fs::attribute::Directory) == 0) {
      continue;
    }
    const std::optional<fs::FileIdentity> reached =
        FolderIdentity(fileSystem, PageFolderOf(rules, backupRoot, backup.Path() + entry.name));
    if (reached && reached->device == wanted->device && reached->inode == wanted->inode) {
      return backup.OpenFolder(entry.name);
    }
  }
  return nullptr;
}

}  // namespace

ScanEvent EventOf(RestoreOutcome outcome) {
  switch (outcome) {
    case RestoreOutcome::ChangedSince:
      return ScanEvent::ChangedSinceRepair;
    case RestoreOutcome::PageMissing:
      return ScanEvent::PageMissing;
    case RestoreOutcome::NotWritten:
      return ScanEvent::BackupNotWritten;
    case RestoreOutcome::Unreachable:
      return ScanEvent::PageUnreachable;
    case RestoreOutcome::BackupRefused:
      return ScanEvent::BackupRefused;
    default:
      return ScanEvent::PageOrBackupNotRead;
  }
}

void RestoreFolder(const RestoreRequest& request, ScanSink& sink, const std::string& folder) {
  try {
    Restorer restorer(request, sink);
    BackupTree tree(request.fileSystem);
    std::unique_ptr<fs::Folder> backup = tree.OpenRoot(false);
    if (!backup || !restorer.IsTrusted(*backup)) return;
    for (const std::string& level : tree.MirrorLevels(folder)) {
      std::unique_ptr<fs::Folder> next = backup->OpenFolder(level);
      if (!next) {
        next = OpenLevelByAnotherName(request.fileSystem, tree.RootPath(), *backup, level);
      }
      // No backup was ever made under this folder.
      if (!next || !restorer.IsTrusted(*next)) return;
      backup = std::move(next);
    }
    PageSide pages;
    pages.path = request.fileSystem.Rules().WithTrailingSeparator(folder);
    pages.Open(request.fileSystem.OpenFolder(folder));
    restorer.Walk(std::move(backup), std::move(pages));
  } catch (...) {
    // Only memory can fail outside a page's treatment; the restore ends.
  }
}

void RestoreEverything(const RestoreRequest& request, ScanSink& sink) {
  try {
    Restorer restorer(request, sink);
    std::unique_ptr<fs::Folder> root = BackupTree(request.fileSystem).OpenRoot(false);
    if (!root || !restorer.IsTrusted(*root)) return;
    PageSide pages = restorer.RootPages(root->Path());
    restorer.Walk(std::move(root), std::move(pages));
  } catch (...) {
  }
}

}  // namespace pagescour
