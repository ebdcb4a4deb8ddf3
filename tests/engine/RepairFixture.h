#pragma once

// The repair's test fixture: a fresh site, backups into a fresh folder of the test's own.

#include <gtest/gtest.h>

#include <string>

#include "engine/fs/FileSystem.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/Fixture.h"
#include "tests/support/QuietHost.h"
#include "tests/support/Scan.h"
#include "tests/support/TestScan.h"

namespace pagescour {

inline const std::string Code = "<script src=http://bad.example/x.js></script>";

class Repair : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TheTestScan().CodeToRemove = Code;
    fileSystem.backupRoot = home / "!pagescour/";
  }
  void TearDown() override { testing::TheTestScan().CodeToRemove.clear(); }

  // Where the backup of the file at path goes.
  std::string BackupOf(const std::string& path) const {
    return fileSystem.Rules().BackupPath(fileSystem.backupRoot, path);
  }

  testing::TempFolder site;
  testing::TempFolder home;
  testing::ForwardingFileSystem fileSystem;
  fs::ScopedFileSystem scope{fileSystem};
  testing::QuietHost host;
};

}  // namespace pagescour
