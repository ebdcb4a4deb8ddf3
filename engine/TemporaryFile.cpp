#include "engine/TemporaryFile.h"

#include <optional>
#include <vector>

namespace pagescour {
namespace {

const std::string Stem = "temp";
const std::string Extension = ".vir";
// The copy's name inside its passing folder, which holds nothing else.
const std::string NameInside = "temp.vir";
// Where an original that someone changed in the middle of a repair is set aside when it cannot
// be put back: a name no leftover clearing removes.
const std::string SetAsideName = "kept.vir";

// Enough tries to pass any leftovers of earlier runs; past that something is wrong with the
// folder and the repair fails rather than searching on.
constexpr int MaximumTemporaryNames = 100;

std::string TemporaryName(const std::string& stem, const std::string& extension, int attempt) {
  if (attempt == 0) return stem + extension;
  return stem + "." + std::to_string(attempt) + extension;
}

// Gives taken the first name of the rule that take accepts.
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

// The passing folder just made under name, opened and claimed; null when what the name holds
// now is not that folder (someone swapped it) or the claim fails.
std::unique_ptr<fs::Folder> OpenOwnPassingFolder(fs::Folder& folder, const std::string& name) {
  std::unique_ptr<fs::Folder> passing = folder.OpenFolder(name);
  if (!passing || !passing->Claim()) return nullptr;
  return passing;
}

}  // namespace

std::unique_ptr<TemporaryFile> TemporaryFile::CreateBeside(fs::Folder& folder) {
  std::string passingName;
  if (!TakeFirstFreeName(folder, Stem, Extension, passingName, [&](const std::string& free) {
        return folder.CreateFolder(free, fs::NameLife::Passing);
      })) {
    return nullptr;
  }
  std::unique_ptr<fs::Folder> passing = OpenOwnPassingFolder(folder, passingName);
  if (!passing) {
    const fs::ErrorNumber error = fs::LastSystemError();
    folder.RemoveFolder(passingName);  // refused for anything but an empty folder
    fs::SetSystemError(error);
    return nullptr;
  }
  std::string name;
  std::unique_ptr<fs::WritableFile> file = passing->CreateUnnamed();
  if (!file) {
    file = passing->CreateNew(NameInside);
    name = NameInside;
  }
  std::unique_ptr<TemporaryFile> temp(new TemporaryFile(
      folder, std::move(passing), passingName, std::move(name), std::move(file), Stem, Extension));
  if (!temp->file_) return nullptr;  // the destructor takes the passing folder away
  return temp;
}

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
      new TemporaryFile(folder, nullptr, {}, std::move(name), std::move(file), stem, extension));
}

TemporaryFile::TemporaryFile(fs::Folder& target, std::unique_ptr<fs::Folder> passing,
                             std::string passingName, std::string name,
                             std::unique_ptr<fs::WritableFile> file, std::string stem,
                             std::string extension)
    : target_(target),
      passing_(std::move(passing)),
      passingName_(std::move(passingName)),
      name_(std::move(name)),
      file_(std::move(file)),
      stem_(std::move(stem)),
      extension_(std::move(extension)) {}

// Removing what is left must not replace the reason of the step that failed.
TemporaryFile::~TemporaryFile() {
  const fs::ErrorNumber error = fs::LastSystemError();
  if (!settled_) Discard();
  RemovePassingFolder();
  fs::SetSystemError(error);
}

void TemporaryFile::RemovePassingFolder() {
  if (!passing_) return;
  // Closed first: Windows removes no folder open here, and the claim goes with the handle.
  passing_.reset();
  target_.RemoveFolder(passingName_);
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
  if (passing_) {
    if (!file_->GiveName(NameInside, fs::NameLife::Passing)) return false;
    name_ = NameInside;
    return true;
  }
  return TakeFirstFreeName(target_, stem_, extension_, name_, [this](const std::string& free) {
    return file_->GiveName(free, fs::NameLife::Passing);
  });
}

bool TemporaryFile::IsUnchangedOriginal(fs::Folder& folder, const std::string& name,
                                        const fs::ReadableFile& reader) {
  const std::optional<fs::FileInfo> current = folder.Query(name);
  const fs::FileInfo* read = reader.Info();
  return current && read != nullptr && current->identity == read->identity &&
         !reader.WriterCameIn();
}

// The file already lacks the code once the move is done: a folder that cannot be flushed
// afterwards does not undo that.
bool TemporaryFile::CommitOver(const std::string& target, fs::ReadableFile& reader) {
  if (settled_ || !FlushAndClose()) return false;
  if (!IsUnchangedOriginal(target_, target, reader)) return false;
  if (target_.ExchangeFiles(target, Home(), name_)) return SettleExchange(target, reader);
  if (!target_.ReplaceFile(Home(), name_, target, reader)) return false;
  settled_ = true;
  target_.Flush();
  RemovePassingFolder();
  return true;
}

// The original now lies under the temporary name, and can still be put back: a write that
// reached it between the check and the exchange is not lost with it.
bool TemporaryFile::SettleExchange(const std::string& target, const fs::ReadableFile& reader) {
  settled_ = true;
  if (IsUnchangedOriginal(Home(), name_, reader)) {
    // Should the removal fail, the original stays in the passing folder, which no one else
    // may enter, and a later run clears it.
    Home().RemoveFile(name_);
    target_.Flush();
    RemovePassingFolder();
    return true;
  }
  // Back: the changed original to its name, the cleaned copy to the temporary one.
  if (target_.ExchangeFiles(target, Home(), name_)) {
    settled_ = false;
    return false;
  }
  // The changed original stays where it is, under a name no clearing of leftovers takes.
  if (passing_ && passing_->MoveNoReplace(name_, SetAsideName)) passing_.reset();
  return false;
}

// A backup that exists is complete: a folder that cannot be flushed afterwards changes nothing.
bool TemporaryFile::CommitAs(const std::string& finalName) {
  if (settled_) return false;
  if (name_.empty() && !passing_) {
    // Its first name is its final one: nothing is moved, and a name taken meanwhile refuses it.
    if (!file_->Flush() || !file_->GiveName(finalName, fs::NameLife::Kept)) return false;
    name_ = finalName;
    settled_ = true;
    file_->Close();  // flushed already: the named content is whole
    target_.Flush();
    return true;
  }
  if (!FlushAndClose()) return false;
  if (!Home().MoveNoReplace(name_, finalName)) return false;
  settled_ = true;
  target_.Flush();
  return true;
}

bool TemporaryFile::Discard() {
  if (settled_) return true;
  if (file_) file_->Close();
  // A file that never had a name is gone with its closing.
  settled_ = name_.empty() || Home().RemoveFile(name_);
  return settled_;
}

bool IsTemporaryName(const std::string& name) {
  if (!name.starts_with(Stem) || !name.ends_with(Extension)) return false;
  if (name.size() == Stem.size() + Extension.size()) return true;
  // "temp." + a number without leading zero + ".vir"
  const std::size_t first = Stem.size() + 1;
  const std::size_t end = name.size() - Extension.size();
  if (name[Stem.size()] != '.' || end <= first || name[first] == '0') return false;
  for (std::size_t i = first; i < end; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

Leftover ClearLeftover(fs::FileSystem& fileSystem, fs::Folder& folder, const std::string& name) {
  try {
    if (!IsTemporaryName(name)) return Leftover::NotOurs;
    const std::optional<fs::FileInfo> listed = folder.Query(name);
    if (!listed || !fileSystem.IsPassingFolderOfMine(*listed)) return Leftover::NotOurs;
    std::unique_ptr<fs::Folder> passing = folder.OpenFolder(name);
    if (!passing) return Leftover::NotOurs;
    const std::optional<fs::FileInfo> opened = passing->Info();
    if (!opened || opened->identity.inode != listed->identity.inode ||
        opened->identity.device != listed->identity.device) {
      return Leftover::NotOurs;
    }
    // A passing folder of a repair under way, in this process or another, is claimed.
    if (!passing->Claim()) return Leftover::NotOurs;
    std::unique_ptr<fs::DirectoryEnumeration> listing = passing->List();
    if (!listing) return Leftover::Kept;
    bool holdsCopy = false;
    fs::DirectoryEntry entry;
    while (listing->Next(entry)) {
      if (entry.name == "." || entry.name == "..") continue;
      if (entry.name != NameInside) return Leftover::Kept;
      const std::optional<fs::FileInfo> copy = passing->Query(entry.name);
      if (!copy || !copy->IsRegularFile() || copy->links != 1) return Leftover::Kept;
      holdsCopy = true;
    }
    if (listing->Failure() != 0) return Leftover::Kept;
    listing.reset();
    if (holdsCopy && !passing->RemoveFile(NameInside)) return Leftover::Kept;
    passing.reset();
    return folder.RemoveFolder(name) ? Leftover::Removed : Leftover::Kept;
  } catch (...) {
    return Leftover::NotOurs;
  }
}

}  // namespace pagescour
