#include "engine/Repair.h"

#include <algorithm>

#include "engine/BackupTree.h"
#include "engine/Infection.h"

namespace pagescour {
namespace {

// The longest backup name whose unfinished copy is named after it: its ".part" and a number
// still fit in a name.
constexpr std::size_t ShortStemLimit = 240;

// Reads count bytes from the file's current position and writes them to "to", or drops
// them when there is no "to".
bool CopyBytes(fs::ReadableFile& from, fs::WritableFile* to, std::uint64_t count, Scratch& scratch,
               std::size_t piece) {
  std::vector<char>& buffer = scratch.Buffer(piece);
  while (count > 0) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece, count));
    if (ReadFully(from, buffer.data(), wanted) != static_cast<std::int64_t>(wanted)) return false;
    if (to != nullptr && !to->Write(buffer.data(), wanted)) return false;
    count -= wanted;
  }
  return true;
}

// The reason the last call gave, where the caller wants it; false, for returning at once.
bool Failed(fs::ErrorNumber* error) {
  if (error != nullptr) *error = fs::LastSystemError();
  return false;
}

// Notes the problem, with the reason the last call gave for a failure of the system's.
void Note(RepairProblem* problem, ScanEvent event = ScanEvent::RepairFailed) {
  if (problem == nullptr) return;
  *problem = {event, event == ScanEvent::RepairFailed ? fs::LastSystemError() : 0};
}

// Why a commit over the page was refused, told once the refusal is in: another writer's
// change is no failure of the system.
RepairProblem CommitProblem(fs::ErrorNumber error, fs::Folder& folder, const std::string& name,
                            const fs::ReadableFile& original) {
  const std::optional<fs::FileInfo> now = folder.Query(name);
  const fs::FileInfo* before = original.Info();
  if (!now || before == nullptr || now->identity != before->identity || original.WriterCameIn()) {
    return {ScanEvent::PageChanged};
  }
  return {ScanEvent::RepairFailed, error};
}

// The repair of CleanFile, its backup aside; on false, problem says why. links receives the
// number of names the page had.
bool RepairPage(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                const std::string& name, RepairProblem& problem, std::uint32_t& links,
                std::optional<Findings>* findings) {
  std::unique_ptr<fs::ReadableFile> original;
  const std::unique_ptr<TemporaryFile> temp =
      WriteCleanCopy(context, scratch, folder, name, original, &problem, findings);
  if (!temp) return false;
  // The original stays open until the replace is done: writers who come meanwhile wait.
  fs::ClearSystemError();
  if (!temp->CommitOver(name, *original)) {
    problem = CommitProblem(fs::LastSystemError(), folder, name, *original);
    return false;
  }
  if (const fs::FileInfo* info = original->Info()) links = info->links;
  return true;
}

}  // namespace

std::unique_ptr<TemporaryFile> WriteCleanCopy(const ScanContext& context, Scratch& scratch,
                                              fs::Folder& folder, const std::string& name,
                                              std::unique_ptr<fs::ReadableFile>& original,
                                              RepairProblem* problem,
                                              std::optional<Findings>* findings) {
  try {
    fs::ClearSystemError();
    // Its identity taken now: a write from here on changes it, or the watch sees the writer.
    std::unique_ptr<fs::ReadableFile> file = fs::OpenRegularFile(folder, name);
    if (!file) {
      Note(problem);
      return nullptr;
    }
    // Watched before the first byte is read: any write the copy could miss is noticed.
    if (!file->WatchForWriters()) {
      Note(problem, ScanEvent::PageBusy);
      return nullptr;
    }
    Findings found;
    // Ranges only for a host that tells them: a page of one-byte codes holds one per byte.
    const RemovedRanges ranges = findings != nullptr && context.host.FindingsWanted()
                                     ? RemovedRanges::Listed
                                     : RemovedRanges::Counted;
    fs::ClearSystemError();
    if (!FindRemovals(*file, context.matcher, context.occurrences, scratch, context.pieceSize,
                      found, ranges)) {
      Note(problem);
      return nullptr;
    }
    const bool codeLeft = !found.codes.empty();
    const std::uint64_t removedBytes = found.removedBytes;
    if (findings != nullptr) *findings = std::move(found);
    if (!codeLeft) {
      // Read to its end without a code: someone changed the page since it was tested.
      Note(problem, ScanEvent::PageChanged);
      return nullptr;
    }

    // The copy finds the occurrences again as it goes, rather than holding them all.
    WithoutRemovals cleaned(*file, context.matcher, context.occurrences, scratch, context.pieceSize,
                            removedBytes);
    std::unique_ptr<TemporaryFile> temp =
        WriteReplacement(folder, cleaned, {}, *file, scratch, context.pieceSize);
    if (!temp) {
      Note(problem);
      return nullptr;
    }
    original = std::move(file);
    return temp;
  } catch (...) {
    if (problem != nullptr) *problem = {};
    return nullptr;
  }
}

std::unique_ptr<TemporaryFile> WriteReplacement(fs::Folder& folder, fs::ReadableFile& bytes,
                                                const std::vector<ByteRange>& without,
                                                fs::ReadableFile& attributesOf, Scratch& scratch,
                                                std::size_t pieceSize) {
  fs::ClearSystemError();
  std::unique_ptr<TemporaryFile> temp = TemporaryFile::CreateBeside(folder);
  if (!temp) return nullptr;
  fs::ClearSystemError();
  if (CopyWithout(bytes, temp->File(), without, scratch, pieceSize) &&
      temp->File().KeepAttributesOf(attributesOf, fs::Ownership::Keep)) {
    return temp;
  }
  // Removing the temporary file must not replace the reason of the step that failed.
  const fs::ErrorNumber error = fs::LastSystemError();
  temp.reset();
  fs::SetSystemError(error);
  return nullptr;
}

// Each failing step's reason is read right after it returned; ClearSystemError before a step
// makes a refusal without a system reason read as 0.
bool BackupFile(fs::FileSystem& fileSystem, Scratch& scratch, fs::Folder& folder,
                const std::string& name, fs::ErrorNumber* error) {
  if (error != nullptr) *error = 0;
  try {
    BackupTree tree(fileSystem);
    const std::string backupName = BackupTree::BackupName(name);
    std::unique_ptr<fs::Folder> backupFolder = tree.OpenMirror(folder.Path(), false);
    // The first backup ever made of a file is the one kept.
    if (backupFolder && backupFolder->Query(backupName)) return true;
    fs::ClearSystemError();
    const std::unique_ptr<fs::ReadableFile> file = fs::OpenRegularFile(folder, name);
    if (!file) return Failed(error);
    fs::ClearSystemError();
    if (!backupFolder) backupFolder = tree.OpenMirror(folder.Path(), true);
    if (!backupFolder) return Failed(error);
    // Only where the system names no file late; a long name's copy takes a short stem.
    const std::string stem =
        backupName.size() <= ShortStemLimit ? backupName : std::string("backup");
    fs::ClearSystemError();
    std::unique_ptr<TemporaryFile> temp = TemporaryFile::CreateIn(*backupFolder, stem, ".part");
    if (!temp) return Failed(error);
    fs::ClearSystemError();
    const fs::FileInfo* original = file->Info();
    if (original == nullptr) return Failed(error);
    if (!CopyBytes(*file, &temp->File(), original->identity.size, scratch, DefaultReadPieceSize) ||
        !temp->File().KeepAttributesOf(*file, fs::Ownership::Mine) ||
        !temp->File().SetModifiedTime(original->identity.modifiedNanoseconds) ||
        !temp->CommitAs(backupName)) {
      Failed(error);
      temp.reset();
      // Another run may have made the first backup meanwhile: that one is kept.
      return backupFolder->Query(backupName).has_value();
    }
    return true;
  } catch (...) {
    return false;
  }
}

std::string BackupPathOf(fs::FileSystem& fileSystem, const fs::Folder& folder,
                         const std::string& name) {
  const fs::PathRules& rules = fileSystem.Rules();
  const std::string mirrored = rules.BackupPath(fileSystem.BackupRoot(), folder.Path() + name);
  return std::string(rules.FolderPart(mirrored)) + BackupTree::BackupName(name);
}

bool CleanFile(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
               const std::string& name) {
  RepairReport report;
  return CleanFile(context, scratch, folder, name, report);
}

bool CleanFile(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
               const std::string& name, RepairReport& report) {
  RepairProblem problem;
  std::uint32_t links = 1;
  bool cleaned = false;
  try {
    fs::ErrorNumber backupError = 0;
    if (context.host.BackupWanted()) {
      if (BackupFile(context.fileSystem, scratch, folder, name, &backupError)) {
        report.backup = BackupPathOf(context.fileSystem, folder, name);
      } else {
        report.backupError = backupError;
        Tell(context.host, ScanEvent::BackupFailed, folder.Path() + name, backupError);
      }
    }
    cleaned = RepairPage(context, scratch, folder, name, problem, links, &report.findings);
    if (!cleaned) {
      report.failure = problem;
      Tell(context.host, problem.event, folder.Path() + name, problem.error);
    } else if (links > 1) {
      // The new file takes this name only: the other names still lead to the infected one.
      Tell(context.host, ScanEvent::OtherLinksInfected, folder.Path() + name);
    }
  } catch (...) {
    // Only memory can fail here, for the path of the event; the outcome stands.
  }
  return cleaned;
}

std::optional<Findings> DescribeFile(const ScanContext& context, Scratch& scratch,
                                     fs::Folder& folder, const std::string& name) {
  try {
    const std::unique_ptr<fs::ReadableFile> file = fs::OpenRegularFile(folder, name);
    Findings findings;
    if (!file || !FindRemovals(*file, context.matcher, context.occurrences, scratch,
                               context.pieceSize, findings)) {
      return std::nullopt;
    }
    return findings;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace pagescour
