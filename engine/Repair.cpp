#include "engine/Repair.h"

#include <algorithm>

#include "engine/BackupTree.h"
#include "engine/Infection.h"

namespace pagescour {
namespace {

// The longest backup name whose unfinished copy is named after it: its ".part" and a number
// still fit in a name.
constexpr std::size_t ShortStemLimit = 240;

// Why a commit over the page was refused, told once the refusal is in: another writer's
// change is no failure of the system.
PageProblem CommitProblem(fs::ErrorNumber error, fs::Folder& folder, const std::string& name,
                          const fs::ReadableFile& original) {
  const std::optional<fs::FileInfo> now = folder.Query(name);
  const fs::FileInfo* before = original.Info();
  if (!now || before == nullptr || now->identity != before->identity || original.WriterCameIn()) {
    return {ScanEvent::PageChanged};
  }
  return {ScanEvent::RepairFailed, error};
}

// The repair of CleanFile, its backup aside: the copy written and put in the page's place.
// links receives the number of names the page had.
std::optional<PageProblem> RepairPage(const ScanContext& context, Scratch& scratch,
                                      fs::Folder& folder, const std::string& name,
                                      std::uint32_t& links, std::optional<Findings>& findings) {
  CleanCopy clean = WriteCleanCopy(context, scratch, folder, name);
  findings = std::move(clean.findings);
  if (!clean.copy) return clean.problem;
  // The original stays open until the replace is done: writers who come meanwhile wait.
  if (const fs::Result committed = clean.copy->CommitOver(name, *clean.original); !committed) {
    return CommitProblem(committed.error, folder, name, *clean.original);
  }
  if (const fs::FileInfo* info = clean.original->Info()) links = info->links;
  return std::nullopt;
}

// The problem of a step that failed with the system's reason.
PageProblem SystemProblem(fs::ErrorNumber error) { return {ScanEvent::RepairFailed, error}; }

}  // namespace

CleanCopy WriteCleanCopy(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                         const std::string& name) {
  CleanCopy clean;
  try {
    // Its identity taken now: a write from here on changes it, or the watch sees the writer.
    fs::Opened<fs::ReadableFile> file = fs::OpenRegularFile(folder, name);
    if (!file) {
      clean.problem = SystemProblem(file.Error());
      return clean;
    }
    // Watched before the first byte is read: any write the copy could miss is noticed.
    if (!file->WatchForWriters()) {
      clean.problem = {ScanEvent::PageBusy};
      return clean;
    }
    Findings found;
    // Ranges only where they are told: a page of one-byte codes holds one per byte.
    const RemovedRanges ranges =
        context.options.listRanges ? RemovedRanges::Listed : RemovedRanges::Counted;
    const ScanOptions& options = context.options;
    if (const fs::Result read = FindRemovals(*file, context.matcher, options.occurrences, scratch,
                                             options.pieceSize, found, ranges);
        !read) {
      clean.problem = SystemProblem(read.error);
      return clean;
    }
    const bool codeLeft = !found.codes.empty();
    const std::uint64_t removedBytes = found.removedBytes;
    clean.findings = std::move(found);
    if (!codeLeft) {
      // Read to its end without a code: someone changed the page since it was tested.
      clean.problem = {ScanEvent::PageChanged};
      return clean;
    }

    // The copy finds the occurrences again as it goes, rather than holding them all.
    WithoutRemovals cleaned(*file, context.matcher, options.occurrences, scratch, options.pieceSize,
                            removedBytes);
    fs::Opened<TemporaryFile> copy =
        WriteReplacement(folder, cleaned, {}, *file, scratch, options.pieceSize);
    if (!copy) {
      clean.problem = SystemProblem(copy.Error());
      return clean;
    }
    clean.copy = std::move(copy).Take();
    clean.original = std::move(file).Take();
  } catch (...) {
    clean.copy.reset();
    clean.problem = {};
  }
  return clean;
}

fs::Opened<TemporaryFile> WriteReplacement(fs::Folder& folder, fs::ReadableFile& bytes,
                                           const std::vector<ByteRange>& without,
                                           fs::ReadableFile& attributesOf, Scratch& scratch,
                                           std::size_t pieceSize) {
  fs::Opened<TemporaryFile> temp = TemporaryFile::CreateBeside(folder);
  if (!temp) return temp;
  fs::Result written = CopyWithout(bytes, temp->File(), without, scratch, pieceSize);
  if (written) written = temp->File().KeepAttributesOf(attributesOf, fs::Ownership::Keep);
  if (!written) return fs::Opened<TemporaryFile>::Failed(written.error);
  return temp;
}

namespace {

// The backup's copy written and given its name, step by step; the first failure is the result.
fs::Result WriteBackupCopy(TemporaryFile& temp, fs::ReadableFile& file, Scratch& scratch,
                           const std::string& backupName) {
  const fs::FileInfo* original = file.Info();
  if (original == nullptr) return fs::Result::Failed(file.InfoFailure());
  fs::Result step = CopyWithout(file, temp.File(), {}, scratch, DefaultReadPieceSize);
  if (step) step = temp.File().KeepAttributesOf(file, fs::Ownership::Mine);
  if (step) step = temp.File().SetModifiedTime(original->identity.modifiedNanoseconds);
  if (step) step = temp.CommitAs(backupName);
  return step;
}

}  // namespace

fs::Result BackupFile(fs::FileSystem& fileSystem, Scratch& scratch, fs::Folder& folder,
                      const std::string& name) {
  try {
    BackupTree tree(fileSystem);
    const std::string backupName = BackupTree::BackupName(name);
    fs::Opened<fs::Folder> backupFolder = tree.OpenMirror(folder.Path(), false);
    // The first backup ever made of a file is the one kept.
    if (backupFolder && backupFolder->Query(backupName)) return fs::Result::Done();
    const fs::Opened<fs::ReadableFile> file = fs::OpenRegularFile(folder, name);
    if (!file) return file.AsResult();
    if (!backupFolder) backupFolder = tree.OpenMirror(folder.Path(), true);
    if (!backupFolder) return backupFolder.AsResult();
    // Only where the system names no file late; a long name's copy takes a short stem.
    const std::string stem =
        backupName.size() <= ShortStemLimit ? backupName : std::string("backup");
    fs::Opened<TemporaryFile> temp = TemporaryFile::CreateIn(*backupFolder, stem, ".part");
    if (!temp) return temp.AsResult();
    if (const fs::Result written = WriteBackupCopy(*temp, *file, scratch, backupName); !written) {
      std::move(temp).Take().reset();
      // Another run may have made the first backup meanwhile: that one is kept.
      return backupFolder->Query(backupName) ? fs::Result::Done() : written;
    }
    return fs::Result::Done();
  } catch (...) {
    return fs::Result::Failed(0);
  }
}

std::string BackupPathOf(fs::FileSystem& fileSystem, const fs::Folder& folder,
                         const std::string& name) {
  const fs::PathRules& rules = fileSystem.Rules();
  const std::string mirrored = rules.BackupPath(fileSystem.BackupRoot(), folder.Path() + name);
  return std::string(rules.FolderPart(mirrored)) + BackupTree::BackupName(name);
}

PageOutcome CleanFile(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                      const std::string& name, BackupFirst backup) {
  PageOutcome outcome;
  outcome.treatment = Treatment::NotCleaned;
  try {
    outcome.path = folder.Path() + name;
    if (backup == BackupFirst::Yes) {
      if (const fs::Result backedUp = BackupFile(context.fileSystem, scratch, folder, name)) {
        outcome.backup = BackupPathOf(context.fileSystem, folder, name);
      } else {
        outcome.backupError = backedUp.error;
        outcome.notices.push_back({ScanEvent::BackupFailed, outcome.path, backedUp.error});
      }
    }
    std::uint32_t links = 1;
    outcome.failure = RepairPage(context, scratch, folder, name, links, outcome.findings);
    if (outcome.failure) {
      const PageProblem& problem = *outcome.failure;
      outcome.notices.push_back({problem.event, outcome.path, problem.error});
      return outcome;
    }
    outcome.treatment = Treatment::Cleaned;
    // The new file takes this name only: the other names still lead to the infected one.
    if (links > 1) outcome.notices.push_back({ScanEvent::OtherLinksInfected, outcome.path});
  } catch (...) {
    // Only memory can fail here, for a path or a notice; the treatment stands as it went.
    if (outcome.treatment == Treatment::NotCleaned && !outcome.failure) {
      outcome.failure = PageProblem{};
    }
  }
  return outcome;
}

std::optional<Findings> DescribeFile(const ScanContext& context, Scratch& scratch,
                                     fs::Folder& folder, const std::string& name) {
  try {
    const fs::Opened<fs::ReadableFile> file = fs::OpenRegularFile(folder, name);
    Findings findings;
    if (!file || !FindRemovals(*file, context.matcher, context.options.occurrences, scratch,
                               context.options.pieceSize, findings)) {
      return std::nullopt;
    }
    return findings;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace pagescour
