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

// Creates every missing level of the folder, from the top down.
bool CreateFolders(fs::FileSystem& fileSystem, const std::string& folder) {
  const std::vector<std::string> levels = FolderLevels(fileSystem.Rules(), folder);
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    const std::optional<fs::FileInfo> existing = fileSystem.Query(*level);
    if (existing) {
      if (!existing->IsFolder()) return false;
      continue;
    }
    if (!fileSystem.CreateFolder(*level)) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<TemporaryFile> TemporaryFile::CreateIn(fs::Folder& folder, const std::string& stem,
                                                       const std::string& extension) {
  for (int attempt = 0; attempt < MaximumTemporaryNames; ++attempt) {
    std::string name = TemporaryName(stem, extension, attempt);
    if (std::unique_ptr<fs::WritableFile> file = folder.CreateNew(name)) {
      return std::unique_ptr<TemporaryFile>(
          new TemporaryFile(folder, std::move(name), std::move(file)));
    }
    // Only a taken name is worth another try; any other refusal would repeat.
    if (!folder.Query(name)) return nullptr;
  }
  return nullptr;
}

TemporaryFile::TemporaryFile(fs::Folder& folder, std::string name,
                             std::unique_ptr<fs::WritableFile> file)
    : folder_(folder), name_(std::move(name)), file_(std::move(file)) {}

TemporaryFile::~TemporaryFile() {
  if (!settled_) Discard();
}

bool TemporaryFile::FlushAndClose() {
  const bool flushed = file_->Flush();
  const bool closed = file_->Close();
  return flushed && closed;
}

bool TemporaryFile::IsUnchangedOriginal(const std::string& name, const fs::ReadableFile& reader) {
  const std::optional<fs::FileInfo> current = folder_.Query(name);
  return current && current->identity == reader.Info().identity && !reader.WriterCameIn();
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
  if (settled_ || !FlushAndClose()) return false;
  if (!folder_.MoveNoReplace(name_, finalName)) return false;
  settled_ = true;
  folder_.Flush();
  return true;
}

bool TemporaryFile::Discard() {
  if (settled_) return true;
  file_->Close();
  settled_ = folder_.RemoveFile(name_);
  return settled_;
}

std::unique_ptr<TemporaryFile> WriteCleanCopy(const ScanContext& context, Scratch& scratch,
                                              fs::Folder& folder, const std::string& name,
                                              std::unique_ptr<fs::ReadableFile>& original,
                                              std::optional<Findings>* findings) {
  try {
    std::unique_ptr<fs::ReadableFile> file = folder.OpenForReading(name);
    // Watched before the first byte is read: any write the copy could miss is noticed.
    if (!file || !file->WatchForWriters()) return nullptr;
    Findings found;
    if (!FindRemovals(*file, context.matcher, context.occurrences, scratch, context.pieceSize,
                      found)) {
      return nullptr;
    }
    if (findings != nullptr) *findings = found;
    if (found.removed.empty()) return nullptr;

    std::unique_ptr<TemporaryFile> temp = TemporaryFile::CreateIn(folder, "temp", ".vir");
    if (!temp) return nullptr;
    if (!CopyWithout(*file, temp->File(), found.removed, scratch, context.pieceSize) ||
        !temp->File().KeepAttributesOf(file->Info(), fs::Ownership::Keep)) {
      return nullptr;  // the temporary file removes itself
    }
    original = std::move(file);
    return temp;
  } catch (...) {
    return nullptr;
  }
}

void BackupFile(fs::FileSystem& fileSystem, Scratch& scratch, fs::Folder& folder,
                const std::string& name) {
  try {
    const fs::PathRules& rules = fileSystem.Rules();
    const std::string backupPath = rules.BackupPath(fileSystem.BackupRoot(), folder.Path() + name);
    // The first backup ever made of a file is the one kept.
    if (fileSystem.Query(backupPath)) return;
    const std::unique_ptr<fs::ReadableFile> file = folder.OpenForReading(name);
    if (!file) return;

    const std::string backupFolderPath(rules.FolderPart(backupPath));
    if (!CreateFolders(fileSystem, backupFolderPath)) return;
    const std::unique_ptr<fs::Folder> backupFolder = fileSystem.OpenFolder(backupFolderPath);
    if (!backupFolder) return;
    const std::string backupName(rules.NamePart(backupPath));
    std::unique_ptr<TemporaryFile> temp =
        TemporaryFile::CreateIn(*backupFolder, backupName, ".part");
    if (!temp) return;
    const fs::FileInfo& original = file->Info();
    if (!CopyBytes(*file, &temp->File(), original.identity.size, scratch, DefaultReadPieceSize) ||
        !temp->File().KeepAttributesOf(original, fs::Ownership::Mine) ||
        !temp->File().SetModifiedTime(original.identity.modifiedNanoseconds)) {
      return;
    }
    temp->CommitAs(backupName);
  } catch (...) {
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
  try {
    if (context.host.BackupWanted()) {
      BackupFile(context.fileSystem, scratch, folder, name);
      std::string backup = BackupPathOf(context.fileSystem, folder, name);
      if (context.fileSystem.Query(backup)) report.backup = std::move(backup);
    }
    std::unique_ptr<fs::ReadableFile> original;
    const std::unique_ptr<TemporaryFile> temp =
        WriteCleanCopy(context, scratch, folder, name, original, &report.findings);
    // The original stays open until the replace is done: writers who come meanwhile wait.
    return temp && temp->CommitOver(name, *original);
  } catch (...) {
    return false;
  }
}

std::optional<Findings> DescribeFile(const ScanContext& context, Scratch& scratch,
                                     fs::Folder& folder, const std::string& name) {
  try {
    const std::unique_ptr<fs::ReadableFile> file = folder.OpenForReading(name);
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
