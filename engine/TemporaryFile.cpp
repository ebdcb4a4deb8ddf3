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

// Gives taken the first name of the rule that take accepts; the last refusal when none.
template <typename Take>
fs::Result TakeFirstFreeName(fs::Folder& folder, const std::string& stem,
                             const std::string& extension, std::string& taken, Take take) {
  fs::Result refused = fs::Result::Failed(0);
  for (int attempt = 0; attempt < MaximumTemporaryNames; ++attempt) {
    std::string name = TemporaryName(stem, extension, attempt);
    refused = take(name);
    if (refused) {
      taken = std::move(name);
      return refused;
    }
    // Only a taken name is worth another try; any other refusal would repeat, and its reason
    // is the taking's, not the query's. The system's word counts first: another repair in the
    // folder may have taken the name and given it up again since.
    if (!fs::IsAlreadyExisting(refused.error) && !folder.Query(name)) return refused;
  }
  return refused;
}

// The passing folder just made under name, opened and claimed; a failure when what the name
// holds now is not that folder (someone swapped it) or the claim fails.
fs::Opened<fs::Folder> OpenOwnPassingFolder(fs::Folder& folder, const std::string& name) {
  fs::Opened<fs::Folder> passing = folder.OpenFolder(name);
  if (!passing) return passing;
  if (const fs::Result claimed = passing->Claim(); !claimed) {
    return fs::Opened<fs::Folder>::Failed(claimed.error);
  }
  return passing;
}

}  // namespace

fs::Opened<TemporaryFile> TemporaryFile::CreateBeside(fs::Folder& folder) {
  std::string passingName;
  if (const fs::Result made = TakeFirstFreeName(folder, Stem, Extension, passingName,
                                                [&](const std::string& free) {
                                                  return folder.CreateFolder(free,
                                                                             fs::NameLife::Passing);
                                                });
      !made) {
    return fs::Opened<TemporaryFile>::Failed(made.error);
  }
  fs::Opened<fs::Folder> passing = OpenOwnPassingFolder(folder, passingName);
  if (!passing) {
    (void)folder.RemoveFolder(passingName);  // refused for anything but an empty folder
    return fs::Opened<TemporaryFile>::Failed(passing.Error());
  }
  std::string name;
  fs::Opened<fs::WritableFile> file = passing->CreateUnnamed();
  if (!file) {
    file = passing->CreateNew(NameInside);
    name = NameInside;
  }
  const fs::ErrorNumber error = file.Error();
  std::unique_ptr<TemporaryFile> temp(new TemporaryFile(folder, std::move(passing).Take(),
                                                        passingName, std::move(name),
                                                        std::move(file).Take(), Stem, Extension));
  // The destructor takes the passing folder away.
  if (!temp->file_) return fs::Opened<TemporaryFile>::Failed(error);
  return temp;
}

fs::Opened<TemporaryFile> TemporaryFile::CreateIn(fs::Folder& folder, const std::string& stem,
                                                  const std::string& extension) {
  fs::Opened<fs::WritableFile> file = folder.CreateUnnamed();
  std::string name;
  if (!file) {
    const fs::Result created =
        TakeFirstFreeName(folder, stem, extension, name, [&](const std::string& free) {
          file = folder.CreateNew(free);
          return file.AsResult();
        });
    if (!created) return fs::Opened<TemporaryFile>::Failed(created.error);
  }
  return std::unique_ptr<TemporaryFile>(new TemporaryFile(folder, nullptr, {}, std::move(name),
                                                          std::move(file).Take(), stem, extension));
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

TemporaryFile::~TemporaryFile() {
  if (!settled_) (void)Discard();
  RemovePassingFolder();
}

void TemporaryFile::RemovePassingFolder() {
  if (!passing_) return;
  // Closed first: Windows removes no folder open here, and the claim goes with the handle.
  passing_.reset();
  (void)target_.RemoveFolder(passingName_);
}

// A file without a name takes one between the flush and the close, when its content is final
// and the move that needs a name comes next. The first failure is the one told.
fs::Result TemporaryFile::FlushAndClose() {
  fs::Result done = file_->Flush();
  if (done && name_.empty()) done = TakeName();
  const fs::Result closed = file_->Close();
  return done ? closed : done;
}

fs::Result TemporaryFile::TakeName() {
  if (passing_) {
    const fs::Result named = file_->GiveName(NameInside, fs::NameLife::Passing);
    if (named) name_ = NameInside;
    return named;
  }
  return TakeFirstFreeName(target_, stem_, extension_, name_, [this](const std::string& free) {
    return file_->GiveName(free, fs::NameLife::Passing);
  });
}

fs::Result TemporaryFile::CheckUnchangedOriginal(fs::Folder& folder, const std::string& name,
                                                 const fs::ReadableFile& reader) {
  const std::optional<fs::FileInfo> current = folder.Query(name);
  // A query that finds nothing leaves its reason as the system call under it did.
  if (!current) return fs::Result::FailedNow();
  const fs::FileInfo* read = reader.Info();
  if (read == nullptr) return fs::Result::Failed(reader.InfoFailure());
  const bool unchanged = current->identity == read->identity && !reader.WriterCameIn();
  return unchanged ? fs::Result::Done() : fs::Result::Failed(0);
}

// The file already lacks the code once the move is done: a folder that cannot be flushed
// afterwards does not undo that.
fs::Result TemporaryFile::CommitOver(const std::string& target, fs::ReadableFile& reader) {
  if (settled_) return fs::Result::Failed(0);
  if (const fs::Result closed = FlushAndClose(); !closed) return closed;
  if (const fs::Result unchanged = CheckUnchangedOriginal(target_, target, reader); !unchanged) {
    return unchanged;
  }
  if (target_.ExchangeFiles(target, Home(), name_)) return SettleExchange(target, reader);
  if (const fs::Result replaced = target_.ReplaceFile(Home(), name_, target, reader); !replaced) {
    return replaced;
  }
  settled_ = true;
  (void)target_.Flush();
  RemovePassingFolder();
  return fs::Result::Done();
}

// The original now lies under the temporary name, and can still be put back: a write that
// reached it between the check and the exchange is not lost with it.
fs::Result TemporaryFile::SettleExchange(const std::string& target,
                                         const fs::ReadableFile& reader) {
  settled_ = true;
  const fs::Result unchanged = CheckUnchangedOriginal(Home(), name_, reader);
  if (unchanged) {
    // Should the removal fail, the original stays in the passing folder, which no one else
    // may enter, and a later run clears it.
    (void)Home().RemoveFile(name_);
    (void)target_.Flush();
    RemovePassingFolder();
    return fs::Result::Done();
  }
  // Back: the changed original to its name, the cleaned copy to the temporary one.
  if (target_.ExchangeFiles(target, Home(), name_)) {
    settled_ = false;
    return unchanged;
  }
  // The changed original stays where it is, under a name no clearing of leftovers takes.
  if (passing_ && passing_->MoveNoReplace(name_, SetAsideName)) passing_.reset();
  return unchanged;
}

// A backup that exists is complete: a folder that cannot be flushed afterwards changes nothing.
fs::Result TemporaryFile::CommitAs(const std::string& finalName) {
  if (settled_) return fs::Result::Failed(0);
  if (name_.empty() && !passing_) {
    // Its first name is its final one: nothing is moved, and a name taken meanwhile refuses it.
    fs::Result named = file_->Flush();
    if (named) named = file_->GiveName(finalName, fs::NameLife::Kept);
    if (!named) return named;
    name_ = finalName;
    settled_ = true;
    (void)file_->Close();  // flushed already: the named content is whole
    (void)target_.Flush();
    return named;
  }
  if (const fs::Result closed = FlushAndClose(); !closed) return closed;
  if (const fs::Result moved = Home().MoveNoReplace(name_, finalName); !moved) return moved;
  settled_ = true;
  (void)target_.Flush();
  return fs::Result::Done();
}

fs::Result TemporaryFile::Discard() {
  if (settled_) return fs::Result::Done();
  if (file_) (void)file_->Close();
  // A file that never had a name is gone with its closing.
  const fs::Result removed = name_.empty() ? fs::Result::Done() : Home().RemoveFile(name_);
  settled_ = removed.done;
  return removed;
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
