#include "engine/Repair.h"

#include <algorithm>

#include "engine/Infection.h"

namespace pagescour {
namespace {

// Enough tries to pass any leftovers of earlier runs; past that something is wrong with the
// folder and the repair fails rather than searching on.
constexpr int MaximumTemporaryNames = 100;

std::string TemporaryName(const std::string& stem, const std::string& extension, int attempt) {
  if (attempt == 0) return stem + extension;
  return stem + "." + std::to_string(attempt) + extension;
}

// Gives taken the first name of the rule that take accepts. Only a taken name is worth another
// try; any other refusal would repeat.
template <typename Take>
bool TakeFirstFreeName(fs::Folder& folder, const std::string& stem, const std::string& extension,
                       std::string& taken, Take take) {
  for (int attempt = 0; attempt < MaximumTemporaryNames; ++attempt) {
    std::string name = TemporaryName(stem, extension, attempt);
    if (take(name)) {
      taken = std::move(name);
      return true;
    }
    // Only a taken name is worth another try; any other refusal would repeat, and its reason
    // is the taking's, not the query's. The system's word counts first: another repair in the
    // folder may have taken the name and given it up again since.
    const fs::ErrorNumber error = fs::LastSystemError();
    if (!fs::IsAlreadyExisting(error) && !folder.Query(name)) {
      fs::SetSystemError(error);
      return false;
    }
  }
  return false;
}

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

// The levels of a folder path from the deepest up, each cut at a separator by the path
// rules (a trail byte equal to one is no cut); drive roots and "/" are not levels.
std::vector<std::string> FolderLevels(const fs::PathRules& rules, std::string_view folder) {
  std::vector<std::string> levels;
  while (!folder.empty()) {
    const std::size_t cut = rules.FolderPartLength(folder);
    if (cut != folder.size()) {
      levels.emplace_back(folder);
      folder = folder.substr(0, cut);
    } else if (folder.size() == 1 || folder.back() == ':') {
      break;
    } else {
      folder.remove_suffix(1);
    }
  }
  return levels;
}

// Creates every missing level of the folder, from the top down; on false the system's reason
// is left for LastSystemError.
bool CreateFolders(fs::FileSystem& fileSystem, const std::string& folder) {
  const std::vector<std::string> levels = FolderLevels(fileSystem.Rules(), folder);
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    const std::optional<fs::FileInfo> existing = fileSystem.Query(*level);
    if (existing) {
      if (existing->IsFolder()) continue;
      fs::SetSystemError(fs::NotAFolderError());
      return false;
    }
    if (fileSystem.CreateFolder(*level)) continue;
    // Another repair of the same scan may have made it meanwhile.
    const fs::ErrorNumber error = fs::LastSystemError();
    const std::optional<fs::FileInfo> now = fileSystem.Query(*level);
    if (now && now->IsFolder()) continue;
    fs::SetSystemError(error);
    return false;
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

std::unique_ptr<TemporaryFile> TemporaryFile::CreateIn(fs::Folder& folder, const std::string& stem,
                                                       const std::string& extension) {
  std::unique_ptr<fs::WritableFile> file = folder.CreateUnnamed();
  std::string name;
  if (!file && !TakeFirstFreeName(folder, stem, extension, name, [&](const std::string& free) {
        file = folder.CreateNew(free);
        return file != nullptr;
      })) {
    return nullptr;
  }
  return std::unique_ptr<TemporaryFile>(
      new TemporaryFile(folder, std::move(name), std::move(file), stem, extension));
}

TemporaryFile::TemporaryFile(fs::Folder& folder, std::string name,
                             std::unique_ptr<fs::WritableFile> file, std::string stem,
                             std::string extension)
    : folder_(folder),
      name_(std::move(name)),
      file_(std::move(file)),
      stem_(std::move(stem)),
      extension_(std::move(extension)) {}

TemporaryFile::~TemporaryFile() {
  if (!settled_) Discard();
}

// A file without a name takes one between the flush and the close, when its content is final
// and the move that needs a name comes next.
bool TemporaryFile::FlushAndClose() {
  const bool flushed = file_->Flush();
  const bool named = flushed && (!name_.empty() || TakeName());
  const bool closed = file_->Close();
  return flushed && named && closed;
}

bool TemporaryFile::TakeName() {
  return TakeFirstFreeName(folder_, stem_, extension_, name_, [this](const std::string& free) {
    return file_->GiveName(free, fs::NameLife::Passing);
  });
}

bool TemporaryFile::IsUnchangedOriginal(const std::string& name, const fs::ReadableFile& reader) {
  const std::optional<fs::FileInfo> current = folder_.Query(name);
  const fs::FileInfo* read = reader.Info();
  return current && read != nullptr && current->identity == read->identity &&
         !reader.WriterCameIn();
}

// The file already lacks the code once the move is done: a folder that cannot be flushed
// afterwards does not undo that.
bool TemporaryFile::CommitOver(const std::string& target, fs::ReadableFile& reader) {
  if (settled_ || !FlushAndClose()) return false;
  if (!IsUnchangedOriginal(target, reader)) return false;
  if (folder_.ExchangeFiles(name_, target)) return SettleExchange(target, reader);
  if (!folder_.ReplaceFile(name_, target, reader)) return false;
  settled_ = true;
  folder_.Flush();
  return true;
}

// The original now lies under the temporary name, and can still be put back: a write that
// reached it between the check and the exchange is not lost with it.
bool TemporaryFile::SettleExchange(const std::string& target, const fs::ReadableFile& reader) {
  settled_ = true;
  if (IsUnchangedOriginal(name_, reader)) {
    // Should the removal fail, the original stays beside its cleaned self, which is no loss.
    folder_.RemoveFile(name_);
    folder_.Flush();
    return true;
  }
  // Back: the changed original to its name, the cleaned copy to the temporary one. Should
  // that fail, the changed original keeps the temporary name and is never removed.
  if (folder_.ExchangeFiles(name_, target)) settled_ = false;
  return false;
}

// A backup that exists is complete: a folder that cannot be flushed afterwards changes nothing.
bool TemporaryFile::CommitAs(const std::string& finalName) {
  if (settled_) return false;
  if (name_.empty()) {
    // Its first name is its final one: nothing is moved, and a name taken meanwhile refuses it.
    if (!file_->Flush() || !file_->GiveName(finalName, fs::NameLife::Kept)) return false;
    name_ = finalName;
    settled_ = true;
    file_->Close();  // flushed already: the named content is whole
    folder_.Flush();
    return true;
  }
  if (!FlushAndClose()) return false;
  if (!folder_.MoveNoReplace(name_, finalName)) return false;
  settled_ = true;
  folder_.Flush();
  return true;
}

bool TemporaryFile::Discard() {
  if (settled_) return true;
  file_->Close();
  // A file that never had a name is gone with its closing.
  settled_ = name_.empty() || folder_.RemoveFile(name_);
  return settled_;
}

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
  std::unique_ptr<TemporaryFile> temp = TemporaryFile::CreateIn(folder, "temp", ".vir");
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
    const fs::PathRules& rules = fileSystem.Rules();
    const std::string backupPath = BackupPathOf(fileSystem, folder, name);
    // The first backup ever made of a file is the one kept.
    if (fileSystem.Query(backupPath)) return true;
    fs::ClearSystemError();
    const std::unique_ptr<fs::ReadableFile> file = fs::OpenRegularFile(folder, name);
    if (!file) return Failed(error);

    const std::string backupFolderPath(rules.FolderPart(backupPath));
    fs::ClearSystemError();
    if (!CreateFolders(fileSystem, backupFolderPath)) return Failed(error);
    const std::unique_ptr<fs::Folder> backupFolder = fileSystem.OpenFolder(backupFolderPath);
    if (!backupFolder) return Failed(error);
    const std::string backupName(rules.NamePart(backupPath));
    fs::ClearSystemError();
    std::unique_ptr<TemporaryFile> temp =
        TemporaryFile::CreateIn(*backupFolder, backupName, ".part");
    if (!temp) return Failed(error);
    fs::ClearSystemError();
    const fs::FileInfo* original = file->Info();
    if (original == nullptr) return Failed(error);
    if (!CopyBytes(*file, &temp->File(), original->identity.size, scratch, DefaultReadPieceSize) ||
        !temp->File().KeepAttributesOf(*file, fs::Ownership::Mine) ||
        !temp->File().SetModifiedTime(original->identity.modifiedNanoseconds) ||
        !temp->CommitAs(backupName)) {
      Failed(error);
      // Another run may have made the first backup meanwhile: that one is kept.
      return fileSystem.Query(backupPath).has_value();
    }
    return true;
  } catch (...) {
    return false;
  }
}

std::string BackupPathOf(fs::FileSystem& fileSystem, const fs::Folder& folder,
                         const std::string& name) {
  return fileSystem.Rules().BackupPath(fileSystem.BackupRoot(), folder.Path() + name);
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
        Tell(context.host, ScanEvent::BackupFailed, folder.Path() + name, backupError);
      }
    }
    cleaned = RepairPage(context, scratch, folder, name, problem, links, &report.findings);
    if (!cleaned) {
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
