// The scan workers on small trees: which drives a full-disk scan walks, how a stop ends it,
// and that the completion handler comes on the display thread after every display call.

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "engine/state/ScanState.h"
#include "tests/support/Fixture.h"
#include "tests/support/ListingFileSystem.h"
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
class PostingHost : public ScanHost {
 public:
  PostingHost(DisplayThread& display, WalkRecorder& recorder)
      : display_(display), recorder_(recorder) {}
  void ShowScanning(const std::string& path) override {
    display_.Post([this, path] { recorder_.ShowScanning(path); });
  }
  void ReportResult(const std::string& path, bool cleaned, std::int32_t infected,
                    std::int32_t cleanedCount, std::int32_t failed) override {
    display_.Post(
        [=, this] { recorder_.ReportResult(path, cleaned, infected, cleanedCount, failed); });
  }
  bool BackupWanted() override { return false; }

 private:
  DisplayThread& display_;
  WalkRecorder& recorder_;
};

class ScanWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    ScanState& state = TheScanState();
    state.CodeToRemove = Code;
    state.ResetCounts();
    state.ScanDone = false;
    state.ScanActive = true;
    fileSystem.backupRoot = home.Path() + "/!pagescour/";
  }
  void TearDown() override {
    TheScanState().CodeToRemove.clear();
    TheScanState().ChosenFolder.clear();
  }

  // Creates the worker with a completion handler that notes its thread, and plays the
  // display thread until the handler has run.
  template <typename Worker>
  void RunWorker(ScanHost& scanHost) {
    bool completed = false;
    std::thread::id completionThread;
    auto worker = TThread::Create<Worker>(
        display,
        [&] {
          recorder.events.push_back("completed");
          completionThread = std::this_thread::get_id();
          completed = true;
        },
        scanHost);
    ASSERT_TRUE(display.RunUntil(completed));
    worker->WaitFor();
    EXPECT_EQ(completionThread, std::this_thread::get_id());
    EXPECT_TRUE(TheScanState().ScanDone);
    EXPECT_FALSE(TheScanState().ScanActive);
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
  TheScanState().ChosenFolder = root.Path();
  RunWorker<TMyThread2>(host);
  EXPECT_EQ(recorder.events, Events{"completed"}) << "an empty folder";

  WriteFile(root / "a.htm", Infected);
  WriteFile(root / "sub/b.txt", "x");
  fileSystem.order = std::less<std::string>();
  recorder.events.clear();
  TheScanState().ScanActive = true;
  TheScanState().ScanDone = false;
  RunWorker<TMyThread2>(host);
  EXPECT_EQ(recorder.events, (Events{"show a.htm", "result a.htm cleaned 1 1 0", "show sub/b.txt",
                                     "show sub", "completed"}));
}

TEST_F(ScanWorkers, AStopBeforeTheBodyBeganWalksNothing) {
  WriteFile(root / "a.htm", Infected);
  TheScanState().ChosenFolder = root.Path();
  TheScanState().ScanActive = false;
  RunWorker<TMyThread2>(recorder);
  EXPECT_EQ(recorder.events, Events{"completed"});
  EXPECT_EQ(ReadFile(root / "a.htm"), Infected);
}

TEST_F(ScanWorkers, AChosenFolderScanCrossesIntoOtherMountsAndADriveScanDoesNot) {
  WriteFile(root / "C/mnt/m.txt", "x");
  fileSystem.devices[root / "C/mnt"] = 0xFFFF'FFFF'0000'0001;
  fileSystem.drives = {fs::Drive{root / "C", DriveKind::Fixed}};
  RunWorker<TMyThread>(recorder);
  EXPECT_EQ(recorder.Shown(), Events{"C/mnt"});

  recorder.events.clear();
  TheScanState().ChosenFolder = root / "C";
  TheScanState().ScanActive = true;
  RunWorker<TMyThread2>(recorder);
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
    TheScanState().ScanActive = true;
    TheScanState().ScanDone = false;
    RunWorker<TMyThread>(recorder);
    EXPECT_EQ(recorder.Shown(), c.shown) << "stop at " << c.stopAt;
  }
}

}  // namespace
}  // namespace pagescour
