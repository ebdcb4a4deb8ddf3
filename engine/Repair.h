#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/PageOutcome.h"
#include "engine/Removal.h"
#include "engine/ScanContext.h"
#include "engine/Scratch.h"
#include "engine/TemporaryFile.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// Whether a repair backs the page up first.
enum class BackupFirst { No, Yes };

// A page's cleaned copy, written beside it and not yet put in its place; or why not.
struct CleanCopy {
  std::unique_ptr<TemporaryFile> copy;  // null when it could not be written
  // The page, still open and watched for writers, to commit the copy against.
  std::unique_ptr<fs::ReadableFile> original;
  // What the page held once it was read; none where it was not.
  std::optional<Findings> findings;
  PageProblem problem;  // why there is no copy
};

// A new temporary file beside folder's entries (TemporaryFile::CreateBeside), holding the
// content of bytes without the ranges given and carrying the attributes of attributesOf: what
// CommitOver puts in the place of attributesOf. A failure, with its reason, when a step fails;
// nothing of it remains then.
fs::Opened<TemporaryFile> WriteReplacement(fs::Folder& folder, fs::ReadableFile& bytes,
                                           const std::vector<ByteRange>& without,
                                           fs::ReadableFile& attributesOf, Scratch& scratch,
                                           std::size_t pieceSize);

// Writes the folder's entry name without the occurrences of the scan's codes that its options
// remove (see FindRemovals) into a new temporary file beside it, which carries the file's
// attributes; the ranges are listed where the options ask for them, only counted elsewhere.
// No copy when the file cannot be read, someone holds it open for writing, no code is in it any
// more, or writing fails: nothing of this call remains then, and the problem says which.
CleanCopy WriteCleanCopy(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                         const std::string& name);

// Copies the folder's entry name, untouched, into the backup tree under its path, unless a
// backup of it exists already. A copy that exists is always complete. Done when a backup
// exists afterwards.
fs::Result BackupFile(fs::FileSystem& fileSystem, Scratch& scratch, fs::Folder& folder,
                      const std::string& name);

// Where the backup copy of the folder's entry name goes.
std::string BackupPathOf(fs::FileSystem& fileSystem, const fs::Folder& folder,
                         const std::string& name);

// Removes the first occurrence of each of the scan's codes (every occurrence, as the options
// ask) from the folder's infected entry name, after a backup when asked. Cleaned when the file
// now lacks them; otherwise NotCleaned, the file exactly as it was and no temporary file of
// this repair left. Its notices tell why the repair or its backup failed, and of other names of
// the page that keep the code. Never throws.
PageOutcome CleanFile(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                      const std::string& name, BackupFirst backup);

// What a repair of the folder's entry name would find, changing nothing; none when it cannot
// be read.
std::optional<Findings> DescribeFile(const ScanContext& context, Scratch& scratch,
                                     fs::Folder& folder, const std::string& name);

}  // namespace pagescour
