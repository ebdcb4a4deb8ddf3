#pragma once

#include <memory>
#include <string>

#include "engine/fs/FileSystem.h"

namespace pagescour {

// A file this run created to take another's place, reached through its folders alone. Commit
// puts it in place; Discard removes it. If neither succeeded, the destructor removes it, so no
// failure path leaves one behind. The folder it was created for outlives it.
class TemporaryFile {
 public:
  // A new file for what will replace an entry of folder. It lives in a passing folder of its
  // own beside that entry, named by the rule "temp.vir", "temp.1.vir", "temp.2.vir", ... (the
  // first free name: an existing entry of that name is never touched), which only this user
  // may enter: a run killed at any moment leaves nothing there that the web server can read,
  // and a later run clears it (ClearLeftover). Inside it the file is called "temp.vir", or has
  // no name at all until it is committed, where the system allows.
  static fs::Opened<TemporaryFile> CreateBeside(fs::Folder& folder);
  // A new file in folder itself, which is private already (the backup tree): without a name
  // where the system allows, else under the first free name of stem, stem.1, stem.2, ... each
  // followed by the extension.
  static fs::Opened<TemporaryFile> CreateIn(fs::Folder& folder, const std::string& stem,
                                            const std::string& extension);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  fs::WritableFile& File() { return *file_; }

  // Flushes the file, gives one without a name its name, closes it, then moves it over
  // target, which keeps the attributes of the original that reader has open; refused when
  // target is no longer that file as it was read, or someone opened it for writing meanwhile,
  // so another writer's content is never replaced. The reader may be closed on the way, where
  // the system replaces no open file. A refusal because of another writer has no system reason.
  fs::Result CommitOver(const std::string& target, fs::ReadableFile& reader);
  // Flushes, closes and moves the file to a name where nothing exists yet; a file without a
  // name takes that one as its first.
  fs::Result CommitAs(const std::string& finalName);
  fs::Result Discard();

 private:
  TemporaryFile(fs::Folder& target, std::unique_ptr<fs::Folder> passing, std::string passingName,
                std::string name, std::unique_ptr<fs::WritableFile> file, std::string stem,
                std::string extension);
  // Where the file's name is: the passing folder, or the target's own folder.
  fs::Folder& Home() { return passing_ ? *passing_ : target_; }
  fs::Result FlushAndClose();
  // Gives a file without a name the first free name of the rule, meant to pass.
  fs::Result TakeName();
  // Done when the entry is still the file reader read, and no one opened it for writing since;
  // a failure without a reason when it changed, with the system's when it cannot be told.
  fs::Result CheckUnchangedOriginal(fs::Folder& folder, const std::string& name,
                                    const fs::ReadableFile& reader);
  fs::Result SettleExchange(const std::string& target, const fs::ReadableFile& reader);
  // Removes the passing folder once nothing of this file is in it.
  void RemovePassingFolder();

  fs::Folder& target_;
  std::unique_ptr<fs::Folder> passing_;
  std::string passingName_;
  std::string name_;  // empty while the file has no name
  std::unique_ptr<fs::WritableFile> file_;
  const std::string stem_;
  const std::string extension_;
  bool settled_ = false;
};

// Whether the name is one the temporary files' rule gives: "temp.vir", "temp.1.vir", ...
bool IsTemporaryName(const std::string& name);

enum class Leftover {
  NotOurs,  // no passing folder of this user's runs, or one a running process holds
  Removed,  // a killed run's passing folder, removed with the copy it held
  Kept,     // ours, but it holds what a run set aside to keep: left, to be looked at
};

// Clears the folder's entry name when it is a passing folder that an earlier run of this user
// left behind, killed in the middle of a repair: the copy inside is either the cleaned page
// never put in place or the original it replaced, and the page itself is whole either way.
// Never touches anything a user made, even under such a name.
Leftover ClearLeftover(fs::FileSystem& fileSystem, fs::Folder& folder, const std::string& name);

}  // namespace pagescour
