// The undo of a repair, driven by the backup tree: only pages that have a backup can be put
// back, and the scan's walk never enters that tree, so this walk is its own and small.
#include "engine/Restore.h"

#include <memory>
#include <optional>
#include <vector>

#include "engine/Infection.h"
#include "engine/Repair.h"

namespace pagescour {
namespace {

// The page as it was before the repair, as the repair left it, or neither.
enum class PageState { AsBackedUp, AsRepaired, Changed };

class Restorer {
 public:
  Restorer(const RestoreRequest& request, RestoreHost& host)
      : request_(request),
        host_(host),
        rules_(request.fileSystem.Rules()),
        backupRoot_(request.fileSystem.BackupRoot()) {}

  // Walks the backup folder depth first, a subfolder the moment it is met.
  void Walk(const std::string& backupFolder) {
    std::unique_ptr<fs::Folder> root = request_.fileSystem.OpenFolder(backupFolder);
    if (!root) return;
    struct Level {
      std::unique_ptr<fs::Folder> folder;
      std::unique_ptr<fs::DirectoryEnumeration> listing;
    };
    std::vector<Level> levels;
    if (auto listing = root->List()) levels.push_back({std::move(root), std::move(listing)});
    fs::DirectoryEntry entry;
    while (!levels.empty() && request_.active) {
      Level& level = levels.back();
      if (!level.listing->Next(entry)) {
        levels.pop_back();
      } else if (entry.name == "." || entry.name == "..") {
        continue;
      } else if (entry.attributes & fs::attribute::Directory) {
        std::unique_ptr<fs::Folder> sub = level.folder->OpenFolder(entry.name);
        std::unique_ptr<fs::DirectoryEnumeration> listing = sub ? sub->List() : nullptr;
        if (listing) levels.push_back({std::move(sub), std::move(listing)});
      } else if ((entry.attributes & (fs::attribute::ReparsePoint | fs::attribute::Device)) == 0) {
        Consider(*level.folder, entry.name);
      }
    }
  }

 private:
  void Consider(fs::Folder& backupFolder, const std::string& backupName);
  // None for a page equal to its backup, which has nothing to put back.
  std::optional<RestoreOutcome> Restore(fs::Folder& backupFolder, const std::string& backupName,
                                        const std::string& page, RestoreReport& report);
  PageState StateOf(fs::ReadableFile& page, fs::ReadableFile& backup, const Findings& findings);

  const RestoreRequest& request_;
  RestoreHost& host_;
  const fs::PathRules& rules_;
  const std::string backupRoot_;
  Scratch scratch_;
};

void Restorer::Consider(fs::Folder& backupFolder, const std::string& backupName) {
  try {
    RestoreReport report;
    report.backup = backupFolder.Path() + backupName;
    const std::optional<std::string> page = rules_.OriginalPath(backupRoot_, report.backup);
    // Only backups of web pages are ours; a ".part" is a backup never finished.
    if (!page || !IsWebPageFile(rules_, *page)) return;
    report.path = *page;
    const std::optional<RestoreOutcome> outcome = Restore(backupFolder, backupName, *page, report);
    if (!outcome) return;
    report.outcome = *outcome;
    host_.Report(report);
  } catch (...) {
    // Out of memory for one page: the rest are still put back.
  }
}

PageState Restorer::StateOf(fs::ReadableFile& page, fs::ReadableFile& backup,
                            const Findings& findings) {
  if (SameBytesWithout(page, backup, {}, request_.pieceSize)) return PageState::AsBackedUp;
  if (SameBytesWithout(page, backup, findings.removed, request_.pieceSize)) {
    return PageState::AsRepaired;
  }
  return PageState::Changed;
}

// The page is read through its own folder, opened by the page's path; from then on
// everything goes through that folder, as a repair does.
std::optional<RestoreOutcome> Restorer::Restore(fs::Folder& backupFolder,
                                                const std::string& backupName,
                                                const std::string& page, RestoreReport& report) {
  const std::string pageName(rules_.NamePart(page));
  const std::unique_ptr<fs::Folder> pageFolder =
      request_.fileSystem.OpenFolder(std::string(rules_.FolderPart(page)));
  if (!pageFolder) return RestoreOutcome::PageMissing;
  std::unique_ptr<fs::ReadableFile> current = fs::OpenRegularFile(*pageFolder, pageName);
  if (!current) {
    const std::optional<fs::FileInfo> info = pageFolder->Query(pageName);
    return info && info->IsRegularFile() ? RestoreOutcome::Unreadable : RestoreOutcome::PageMissing;
  }
  // Watched before the first byte is read: a write the comparison could miss is noticed.
  if (!current->WatchForWriters()) return RestoreOutcome::Unreadable;
  const std::unique_ptr<fs::ReadableFile> backup = fs::OpenRegularFile(backupFolder, backupName);
  if (!backup || !FindRemovals(*backup, request_.matcher, request_.occurrences, scratch_,
                               request_.pieceSize, report.findings)) {
    return RestoreOutcome::Unreadable;
  }
  const PageState state = StateOf(*current, *backup, report.findings);
  if (state == PageState::AsBackedUp) return std::nullopt;
  if (state == PageState::Changed && !request_.force) return RestoreOutcome::ChangedSince;
  if (request_.dryRun) return RestoreOutcome::Restorable;

  const std::unique_ptr<TemporaryFile> temp =
      WriteReplacement(*pageFolder, *backup, {}, *current, scratch_, request_.pieceSize);
  if (!temp) return RestoreOutcome::NotWritten;
  // The page stays open until the replace is done: writers who come meanwhile wait.
  return temp->CommitOver(pageName, *current) ? RestoreOutcome::Restored
                                              : RestoreOutcome::NotWritten;
}

}  // namespace

void RestoreFolder(const RestoreRequest& request, RestoreHost& host, const std::string& folder) {
  try {
    const fs::PathRules& rules = request.fileSystem.Rules();
    // The backup tree's copy of the folder is where a backup of a page in it would go.
    const std::string probe = rules.BackupPath(request.fileSystem.BackupRoot(),
                                               rules.WithTrailingSeparator(folder) + "x");
    Restorer(request, host).Walk(std::string(rules.FolderPart(probe)));
  } catch (...) {
    // Only memory can fail outside a page's treatment; the restore ends.
  }
}

void RestoreEverything(const RestoreRequest& request, RestoreHost& host) {
  try {
    Restorer(request, host).Walk(request.fileSystem.BackupRoot());
  } catch (...) {
  }
}

}  // namespace pagescour
