#pragma once

// The engine's operations on files named by their paths, as tests name them. Each call is one
// scan as the workers set it up: the scan state's code, stop flag and counters, the file
// system in place, the page's folder opened by its path and the page reached through it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/CodeMatcher.h"
#include "engine/Infection.h"
#include "engine/OrderedScan.h"
#include "engine/Repair.h"
#include "engine/ScanContext.h"
#include "engine/Walk.h"
#include "tests/support/TestScan.h"

namespace pagescour::testing {

class PathScan {
 public:
  PathScan(TestSink& host, const std::string& code, std::size_t pieceSize = DefaultReadPieceSize,
           WalkedFolders* walkedFolders = nullptr)
      : PathScan(host, std::vector<std::string>{code}, Occurrences::First, pieceSize,
                 walkedFolders) {}
  PathScan(TestSink& host, const std::vector<std::string>& codes, Occurrences occurrences,
           std::size_t pieceSize = DefaultReadPieceSize, WalkedFolders* walkedFolders = nullptr)
      : options_(OptionsOf(host, codes, occurrences, pieceSize, walkedFolders)),
        context_{options_, fs::CurrentFileSystem(), TheTestScan().ScanActive, TheTestScan(), host} {
  }
  const ScanContext& Context() const { return context_; }
  Scratch& ThreadScratch() { return scratch_; }

  // The folder of the path and the name in it; null when the folder cannot be opened.
  std::unique_ptr<fs::Folder> FolderOf(const std::string& path, std::string& name) {
    const fs::PathRules& rules = context_.fileSystem.Rules();
    name = std::string(rules.NamePart(path));
    return context_.fileSystem.OpenFolder(std::string(rules.FolderPart(path)));
  }

 private:
  const ScanOptions options_;
  const ScanContext context_;
  Scratch scratch_;
};

// Answers nothing: for the operations that never ask the host.
class NoHost : public TestSink {
 public:
  void ShowScanning(const std::string&) override {}
};

inline std::int64_t FindCode(const std::string& code, const std::string& path,
                             std::size_t pieceSize = DefaultReadPieceSize) {
  NoHost host;
  PathScan scan(host, code, pieceSize);
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  if (!folder) return -1;
  const fs::Opened<fs::ReadableFile> file = folder->OpenForReading(name);
  return file ? SearchPage(*file, scan.Context().matcher, scan.ThreadScratch(), pieceSize).FoundAt()
              : -1;
}

inline bool IsInfected(const std::string& path) {
  NoHost host;
  PathScan scan(host, TheTestScan().CodeToRemove);
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  return folder && TestPage(scan.Context(), scan.ThreadScratch(), *folder, name).FoundAt() >= 0;
}

// One repair as the walk makes it: the backup question asked once, just before; the page's
// notices told to the host. True when the page was cleaned.
inline bool CleanFile(TestSink& host, const std::string& path,
                      const std::vector<std::string>& codes, Occurrences occurrences,
                      std::size_t pieceSize = DefaultReadPieceSize,
                      PageOutcome* outcome = nullptr) {
  PathScan scan(host, codes, occurrences, pieceSize);
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  if (!folder) return false;
  const BackupFirst backup = host.BackupWanted() ? BackupFirst::Yes : BackupFirst::No;
  PageOutcome result =
      pagescour::CleanFile(scan.Context(), scan.ThreadScratch(), *folder, name, backup);
  for (const PageNotice& notice : result.notices) host.Notice(notice);
  const bool cleaned = result.treatment == Treatment::Cleaned;
  if (outcome != nullptr) *outcome = std::move(result);
  return cleaned;
}

inline bool CleanFile(TestSink& host, const std::string& path,
                      std::size_t pieceSize = DefaultReadPieceSize) {
  return CleanFile(host, path, {TheTestScan().CodeToRemove}, Occurrences::First, pieceSize);
}

inline void BackupFile(const std::string& path) {
  NoHost host;
  PathScan scan(host, TheTestScan().CodeToRemove);
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  if (folder) {
    (void)pagescour::BackupFile(scan.Context().fileSystem, scan.ThreadScratch(), *folder, name);
  }
}

// walkedFolders: the run this walk is part of, as the command-line scanner's folder walks are.
inline void ScanFolder(TestSink& host, const std::string& folder,
                       StayOnFileSystem stay = StayOnFileSystem::No,
                       WalkedFolders* walkedFolders = nullptr) {
  PathScan scan(host, TheTestScan().CodeToRemove, DefaultReadPieceSize, walkedFolders);
  pagescour::ScanFolder(scan.Context(), folder, stay);
}

}  // namespace pagescour::testing
