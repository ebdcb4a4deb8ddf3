#pragma once

// The folder walk's test fixture: a fresh tree, a file system whose listings the test shapes,
// and a host that writes down what the walk shows and reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Walk.h"
#include "tests/support/Fixture.h"
#include "tests/support/ListingFileSystem.h"
#include "tests/support/Scan.h"
#include "tests/support/TestScan.h"
#include "tests/support/WalkRecorder.h"

namespace pagescour {

using testing::ListingFileSystem;
using testing::ReadFile;
using testing::ScanFolder;
using testing::TempFolder;
using testing::WalkRecorder;
using testing::WriteFile;
using Events = std::vector<std::string>;

inline const std::string Code = "<script>evil()</script>";
inline const std::string Infected = "<html>" + Code + "</html>";

// A device number no real mount has.
inline constexpr std::uint64_t ForeignDevice = 0xFFFF'FFFF'0000'0001;

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TheTestScan().CodeToRemove = Code;
    testing::TheTestScan().ResetCounts();
    testing::TheTestScan().ScanActive = true;
    // These tests fail the n-th call of an operation, which names one entry only when a single
    // thread makes the calls; the order the threads keep is OrderedScanTest's to check.
    testing::TheTestScan().ScanThreads = 1;
    fileSystem.backupRoot = home / "!pagescour/";
  }
  void TearDown() override {
    testing::TheTestScan().CodeToRemove.clear();
    testing::TheTestScan().ScanActive = false;
    testing::TheTestScan().ScanThreads = 0;
  }

  std::string Path(const std::string& relative) const { return root / relative; }
  void Write(const std::string& relative, const std::string& content = "x") {
    WriteFile(Path(relative), content);
  }
  void MakeFolder(const std::string& relative) {
    std::filesystem::create_directories(Path(relative));
  }
  Events WalkRoot(StayOnFileSystem stay = StayOnFileSystem::No) {
    ScanFolder(host, root.Path(), stay);
    return host.events;
  }
  bool Opened(const std::string& relative) const {
    const auto& opened = fileSystem.openedForReading;
    return std::find(opened.begin(), opened.end(), Path(relative)) != opened.end();
  }

  TempFolder root;
  TempFolder home;
  ListingFileSystem fileSystem;
  fs::ScopedFileSystem scopedFileSystem{fileSystem};
  WalkRecorder host{root.Path()};
};

}  // namespace pagescour
