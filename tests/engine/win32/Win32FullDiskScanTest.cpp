// The full-disk scan over the drive list Windows gives: removable, fixed and network drives
// are walked in drive-letter order; CD-ROMs and the other kinds never.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/FaultyFileSystem.h"
#include "tests/support/QuietHost.h"
#include "tests/support/TestScan.h"
#include "workers/CallQueue.h"
#include "workers/ScanWorkers.h"

namespace pagescour {
namespace {

// Writes down the folders the walk opens and opens none, so each drive stops at its root.
class RootRecorder : public testing::FaultyFileSystem {
 public:
  fs::Opened<fs::Folder> OpenFolder(const std::string& folder) override {
    opened.push_back(folder);
    return fs::Opened<fs::Folder>::Failed(0);
  }
  std::vector<std::string> opened;
};

// Calls posted by the worker run once it has ended.
TEST(Win32FullDiskScan, WalksKindsTwoThreeAndFourInLetterOrder) {
  // "A2 C3 ..." from the test script: each drive letter with the kind it gave the prefix.
  const char* drives = std::getenv("PAGESCOUR_TEST_DRIVES");
  if (drives == nullptr) GTEST_SKIP() << "needs the drive set that scripts/test-windows makes";
  std::vector<std::string> expected;
  std::istringstream listed(drives);
  for (std::string drive; listed >> drive;) {
    if (drive[1] == '2' || drive[1] == '3' || drive[1] == '4') {
      expected.push_back(drive.substr(0, 1) + ":\\");
    }
  }

  RootRecorder fileSystem;
  fs::ScopedFileSystem scope(fileSystem);
  testing::QuietHost host;
  CallQueue display;
  bool completed = false;
  testing::TestScanState& state = testing::TheTestScan();
  state.ScanActive = true;
  state.ScanDone = false;
  auto worker = TThread::Create<FullDiskScanThread>(
      display, [&completed] { completed = true; },
      ScanJob{testing::OptionsOf(host, {"<x>"}), host,
              ScanRun{state.ScanActive, state.ScanDone, state}});
  worker->WaitFor();
  display.RunAll();

  EXPECT_EQ(fileSystem.opened, expected);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(testing::TheTestScan().ScanDone);
  EXPECT_FALSE(testing::TheTestScan().ScanActive);
}

}  // namespace
}  // namespace pagescour
