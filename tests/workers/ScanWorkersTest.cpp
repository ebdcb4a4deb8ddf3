// The scan workers on small trees: which drives a full-disk scan walks, how a stop ends it,
// and that the completion handler comes on the display thread after every display call.

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "tests/support/Fixture.h"
#include "tests/support/ListingFileSystem.h"
#include "tests/support/TestScan.h"
#include "tests/support/WalkRecorder.h"
#include "workers/CallQueue.h"
#include "workers/ScanWorkers.h"

namespace pagescour {
namespace {

using testing::ListingFileSystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WalkRecorder;
using testing::WriteFile;
using Events = std::vector<std::string>;
using fs::DriveKind;

const std::string Code = "<script>evil()</script>";
const std::string Infected = "<p>" + Code + "</p>";

// The test thread plays the window's thread: it runs what is posted, in order.
class QueueDisplay : public CallQueue {
 public:
  // Runs posted calls until one of them sets done. False if none did within a minute: a
  // guard against a hang, not a measure of speed.
  bool RunUntil(const bool& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done) {
      if (!WaitUntil(giveUp)) return false;
      RunOne();
    }
    return true;
  }
};

// A host that, like the window, carries out its display calls on the display thread.
class PostingHost : public testing::TestSink {
 public:
  PostingHost(DisplayThread& display, WalkRecorder& recorder)
      : display_(display), recorder_(recorder) {}
  void ShowScanning(const std::string& path) override {
    display_.Post([this, path] { recorder_.ShowScanning(path); });
  }
  void Treated(const PageOutcome& outcome, const Tally& counts) override {
    display_.Post([=, this] { recorder_.Treated(outcome, counts); });
  }

 private:
  DisplayThread& display_;
  WalkRecorder& recorder_;
};

class ScanWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestScanState& state = testing::TheTestScan();
    state.CodeToRemove = Code;
    state.ResetCounts();
    state.ScanDone = false;
    state.ScanActive = true;
    fileSystem.backupRoot = home.Path() + "/!pagescour/";
  }
  void TearDown() override {
    testing::TheTestScan().CodeToRemove.clear();
    testing::TheTestScan().ChosenFolder.clear();
  }

  // Creates the worker with a completion handler that notes its thread, and plays the
  // display thread until the handler has run.
  template <typename Worker>
  void RunWorker(testing::TestSink& sink) {
    testing::TestScanState& state = testing::TheTestScan();
    bool completed = false;
    std::thread::id completionThread;
    auto worker = TThread::Create<Worker>(
        display,
        [&] {
          recorder.events.push_back("completed");
          completionThread = std::this_thread::get_id();
          completed = true;
        },
        ScanJob{testing::OptionsOf(sink, testing::CodesOf(state)), sink,
                ScanRun{state.ScanActive, state.ScanDone, state}, state.ChosenFolder});
    ASSERT_TRUE(display.RunUntil(completed));
    worker->WaitFor();
    EXPECT_EQ(completionThread, std::this_thread::get_id());
    EXPECT_TRUE(testing::TheTestScan().ScanDone);
    EXPECT_FALSE(testing::TheTestScan().ScanActive);
  }

  fs::Drive DriveAt(const std::string& name, DriveKind kind) {
    WriteFile(root / (name + "/" + name + ".txt"), "x");
    return fs::Drive{root / name, kind};
  }

  TempFolder root;
  TempFolder home;
  ListingFileSystem fileSystem;
  fs::ScopedFileSystem scopedFileSystem{fileSystem};
  QueueDisplay display;
  WalkRecorder recorder{root.Path()};
};

TEST_F(ScanWorkers, TheCompletionHandlerComesAfterEveryDisplayCallOfTheBody) {
  PostingHost host(display, recorder);
  testing::TheTestScan().ChosenFolder = root.Path();
  RunWorker<ChosenFolderScanThread>(host);
  EXPECT_EQ(recorder.events, Events{"completed"}) << "an empty folder";

  WriteFile(root / "a.htm", Infected);
  WriteFile(root / "sub/b.txt", "x");
  fileSystem.order = std::less<std::string>();
  recorder.events.clear();
  testing::TheTestScan().ScanActive = true;
  testing::TheTestScan().ScanDone = false;
  RunWorker<ChosenFolderScanThread>(host);
  EXPECT_EQ(recorder.events, (Events{"show a.htm", "result a.htm cleaned 1 1 0", "show sub/b.txt",
                                     "show sub", "completed"}));
}

TEST_F(ScanWorkers, AStopBeforeTheBodyBeganWalksNothing) {
  WriteFile(root / "a.htm", Infected);
  testing::TheTestScan().ChosenFolder = root.Path();
  testing::TheTestScan().ScanActive = false;
  RunWorker<ChosenFolderScanThread>(recorder);
  EXPECT_EQ(recorder.events, Events{"completed"});
  EXPECT_EQ(ReadFile(root / "a.htm"), Infected);
}

TEST_F(ScanWorkers, AChosenFolderScanCrossesIntoOtherMountsAndADriveScanDoesNot) {
  WriteFile(root / "C/mnt/m.txt", "x");
  fileSystem.devices[root / "C/mnt"] = 0xFFFF'FFFF'0000'0001;
  fileSystem.drives = {fs::Drive{root / "C", DriveKind::Fixed}};
  RunWorker<FullDiskScanThread>(recorder);
  EXPECT_EQ(recorder.Shown(), Events{"C/mnt"});

  recorder.events.clear();
  testing::TheTestScan().ChosenFolder = root / "C";
  testing::TheTestScan().ScanActive = true;
  RunWorker<ChosenFolderScanThread>(recorder);
  EXPECT_EQ(recorder.Shown(), (Events{"C/mnt/m.txt", "C/mnt"}));
}

TEST_F(ScanWorkers, AFullDiskScanWalksRemovableFixedAndNetworkDrivesInListOrder) {
  fileSystem.drives = {DriveAt("A", DriveKind::Removable), DriveAt("B", DriveKind::Unknown),
                       DriveAt("C", DriveKind::Fixed),     DriveAt("D", DriveKind::CdRom),
                       DriveAt("P", DriveKind::NoRoot),    DriveAt("R", DriveKind::RamDisk),
                       DriveAt("Z", DriveKind::Remote)};
  struct Case {
    std::string stopAt;
    Events shown;
  } cases[] = {
      {"", {"A/A.txt", "C/C.txt", "Z/Z.txt"}},
      // The stop ends the walk of C, then the drive loop before Z; D is passed over
      // without a look at the flag, as every kind that is not scanned.
      {"C/C.txt", {"A/A.txt", "C/C.txt"}},
  };
  for (const Case& c : cases) {
    recorder.events.clear();
    recorder.stopAt = c.stopAt;
    testing::TheTestScan().ScanActive = true;
    testing::TheTestScan().ScanDone = false;
    RunWorker<FullDiskScanThread>(recorder);
    EXPECT_EQ(recorder.Shown(), c.shown) << "stop at " << c.stopAt;
  }
}

}  // namespace
}  // namespace pagescour
