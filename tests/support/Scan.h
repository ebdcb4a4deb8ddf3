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
#include "engine/state/ScanState.h"

namespace pagescour::testing {

// The threads a scan of the state uses, as the workers count them.
inline std::size_t ThreadsOf(const ScanState& state) {
  return state.ScanThreads == 0 ? MachineThreads() : state.ScanThreads;
}

class PathScan {
 public:
  PathScan(ScanHost& host, const std::string& code, std::size_t pieceSize = DefaultReadPieceSize,
           WalkedFolders* walkedFolders = nullptr)
      : PathScan(host, std::vector<std::string>{code}, Occurrences::First, pieceSize,
                 walkedFolders) {}
  PathScan(ScanHost& host, const std::vector<std::string>& codes, Occurrences occurrences,
           std::size_t pieceSize = DefaultReadPieceSize, WalkedFolders* walkedFolders = nullptr)
      : matcher_(MakeMatcher(codes)),
        context_{*matcher_,
                 fs::CurrentFileSystem(),
                 TheScanState().ScanActive,
                 TheScanState(),
                 host,
                 pieceSize,
                 walkedFolders,
                 occurrences,
                 ThreadsOf(TheScanState())} {}
  const ScanContext& Context() const { return context_; }
  Scratch& ThreadScratch() { return scratch_; }

  // The folder of the path and the name in it; null when the folder cannot be opened.
  std::unique_ptr<fs::Folder> FolderOf(const std::string& path, std::string& name) {
    const fs::PathRules& rules = context_.fileSystem.Rules();
    name = std::string(rules.NamePart(path));
    return context_.fileSystem.OpenFolder(std::string(rules.FolderPart(path)));
  }

 private:
  const std::unique_ptr<CodeMatcher> matcher_;
  const ScanContext context_;
  Scratch scratch_;
};

// Answers nothing: for the operations that never ask the host.
class NoHost : public ScanHost {
 public:
  void ShowScanning(const std::string&) override {}
  void ReportResult(const std::string&, bool, std::int32_t, std::int32_t, std::int32_t) override {}
  bool BackupWanted() override { return false; }
};

inline std::int64_t FindCode(const std::string& code, const std::string& path,
                             std::size_t pieceSize = DefaultReadPieceSize) {
  NoHost host;
  PathScan scan(host, code, pieceSize);
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  return folder ? pagescour::FindCode(scan.Context(), scan.ThreadScratch(), *folder, name) : -1;
}

inline bool IsInfected(const std::string& path) {
  NoHost host;
  PathScan scan(host, TheScanState().CodeToRemove);
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  return folder && pagescour::IsInfected(scan.Context(), scan.ThreadScratch(), *folder, name);
}

inline bool CleanFile(ScanHost& host, const std::string& path,
                      std::size_t pieceSize = DefaultReadPieceSize) {
  PathScan scan(host, TheScanState().CodeToRemove, pieceSize);
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  return folder && pagescour::CleanFile(scan.Context(), scan.ThreadScratch(), *folder, name);
}

// CleanFile with several codes, or every occurrence.
inline bool CleanFile(ScanHost& host, const std::string& path,
                      const std::vector<std::string>& codes, Occurrences occurrences,
                      std::size_t pieceSize = DefaultReadPieceSize,
                      RepairReport* report = nullptr) {
  PathScan scan(host, codes, occurrences, pieceSize);
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  RepairReport ignored;
  return folder && pagescour::CleanFile(scan.Context(), scan.ThreadScratch(), *folder, name,
                                        report != nullptr ? *report : ignored);
}

inline void BackupFile(const std::string& path) {
  NoHost host;
  PathScan scan(host, TheScanState().CodeToRemove);
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  if (folder) pagescour::BackupFile(scan.Context().fileSystem, scan.ThreadScratch(), *folder, name);
}

// walkedFolders: the run this walk is part of, as the command-line scanner's folder walks are.
inline void ScanFolder(ScanHost& host, const std::string& folder,
                       StayOnFileSystem stay = StayOnFileSystem::No,
                       WalkedFolders* walkedFolders = nullptr) {
  PathScan scan(host, TheScanState().CodeToRemove, DefaultReadPieceSize, walkedFolders);
  pagescour::ScanFolder(scan.Context(), folder, stay);
}

}  // namespace pagescour::testing
