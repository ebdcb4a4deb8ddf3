#pragma once

#include <string>

#include "engine/fs/FileSystem.h"
#include "engine/state/ScanHost.h"

namespace pagescour {

// Name of the cleaned copy, in the infected file's folder.
inline constexpr const char* TempFileName = "temp.vir";
// Appended to a backup copy's name.
inline constexpr const char* BackupSuffix = ".rename";

// A temporary file this repair created beside its target. Commit moves it over the target;
// Discard removes it. If neither succeeded, the destructor removes it, so no failure path
// leaves one behind.
class TemporaryFile {
 public:
  // Creates a new file in the folder under the first free name of "temp.vir", "temp.1.vir",
  // "temp.2.vir", ...: an existing file of that name is never touched.
  static std::unique_ptr<TemporaryFile> CreateIn(fs::FileSystem& fileSystem,
                                                 const std::string& folder, const std::string& stem,
                                                 const std::string& extension);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& Path() const { return path_; }
  fs::WritableFile& File() { return *file_; }

  // Flushes and closes the file, then moves it over target, which keeps the attributes of
  // the original that reader has open; refused when target is no longer that file as it was
  // read, or someone opened it for writing meanwhile, so another writer's content is never
  // replaced. The reader may be closed on the way, where the system replaces no open file.
  bool CommitOver(const std::string& target, fs::ReadableFile& reader);
  // Flushes, closes and moves the file to a name where nothing exists yet.
  bool CommitAs(const std::string& finalPath);
  bool Discard();

 private:
  TemporaryFile(fs::FileSystem& fileSystem, std::string path,
                std::unique_ptr<fs::WritableFile> file);
  bool FlushAndClose();
  void FlushFolderOf(const std::string& path);
  bool IsUnchangedOriginal(const std::string& path, const fs::ReadableFile& reader);
  bool SettleExchange(const std::string& target, const fs::ReadableFile& reader);

  fs::FileSystem& fileSystem_;
  std::string path_;
  std::unique_ptr<fs::WritableFile> file_;
  bool settled_ = false;
};

// Writes the file without the first occurrence of the scan's code into a new temporary file
// beside it, which carries the file's attributes. original receives the file, still open and
// watched for writers, to commit against. Null when the file cannot be read, someone holds it
// open for writing, the code is no longer in it, or writing fails; nothing of this call
// remains then.
std::unique_ptr<TemporaryFile> WriteCleanCopy(const std::string& path,
                                              std::unique_ptr<fs::ReadableFile>& original);

// Copies the file, untouched, into the backup tree, unless a backup of it exists already.
// A copy that exists is always complete. Failures are silent.
void BackupFile(const std::string& path);

// Removes the first occurrence of the scan's code from an infected file, after a backup
// when the host wants one. True when the file now lacks that occurrence; on false the file
// is exactly as it was and no temporary file of this repair remains.
bool CleanFile(ScanHost& host, const std::string& path);

}  // namespace pagescour
