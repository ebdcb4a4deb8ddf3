#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Removal.h"
#include "engine/ScanContext.h"
#include "engine/Scratch.h"
#include "engine/TemporaryFile.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// A new temporary file beside folder's entries (TemporaryFile::CreateBeside), holding the content
// of bytes without the ranges given and carrying the attributes of attributesOf: what CommitOver
// puts in the place of attributesOf. Null when a step fails; nothing of it remains then, and the
// failing step's reason is left for LastSystemError.
std::unique_ptr<TemporaryFile> WriteReplacement(fs::Folder& folder, fs::ReadableFile& bytes,
                                                const std::vector<ByteRange>& without,
                                                fs::ReadableFile& attributesOf, Scratch& scratch,
                                                std::size_t pieceSize);

// Why a repair or a backup did not happen: the event a host is told, and the system's error
// number where a system call failed (0 where none did).
struct RepairProblem {
  ScanEvent event = ScanEvent::RepairFailed;
  fs::ErrorNumber error = 0;
};

// Writes the folder's entry name without the occurrences of the scan's codes that the
// context's repair removes (see FindRemovals) into a new temporary file beside it, which
// carries the file's attributes. original receives the file, still open and watched for
// writers, to commit against; findings, when given, what it held once it was read, its ranges
// listed where the host wants findings and only counted elsewhere. Null when
// the file cannot be read, someone holds it open for writing, no code is in it any more, or
// writing fails; nothing of this call remains then, and problem (when given) says which.
std::unique_ptr<TemporaryFile> WriteCleanCopy(const ScanContext& context, Scratch& scratch,
                                              fs::Folder& folder, const std::string& name,
                                              std::unique_ptr<fs::ReadableFile>& original,
                                              RepairProblem* problem = nullptr,
                                              std::optional<Findings>* findings = nullptr);

// Copies the folder's entry name, untouched, into the backup tree under its path, unless a
// backup of it exists already. A copy that exists is always complete. True when a backup
// exists afterwards; on false, error (when given) holds the system's reason, 0 for none.
bool BackupFile(fs::FileSystem& fileSystem, Scratch& scratch, fs::Folder& folder,
                const std::string& name, fs::ErrorNumber* error = nullptr);

// Where the backup copy of the folder's entry name goes.
std::string BackupPathOf(fs::FileSystem& fileSystem, const fs::Folder& folder,
                         const std::string& name);

// Removes the first occurrence of each of the scan's codes (every occurrence, as the context
// asks) from the folder's infected entry name, after a backup when the host wants one. True
// when the file now lacks them; on false the file is exactly as it was and no temporary file
// of this repair remains. Tells the host why a repair or its backup failed, and of other names
// of the page that keep the code.
bool CleanFile(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
               const std::string& name);

// What a repair found and left, for records that tell more than its success.
struct RepairReport {
  std::optional<Findings> findings;  // what the page held as the repair read it; none if unread
  std::string backup;                // the page's backup copy, when one exists afterwards
  // Why the backup that was wanted could not be made (0: no reason given); none when it was
  // made or not wanted.
  std::optional<fs::ErrorNumber> backupError;
  // Why the repair failed, as the host was told; none when it did not fail.
  std::optional<RepairProblem> failure;
};

// CleanFile, telling what it found and where the backup is.
bool CleanFile(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
               const std::string& name, RepairReport& report);

// What a repair of the folder's entry name would find, changing nothing; none when it cannot
// be read.
std::optional<Findings> DescribeFile(const ScanContext& context, Scratch& scratch,
                                     fs::Folder& folder, const std::string& name);

}  // namespace pagescour
