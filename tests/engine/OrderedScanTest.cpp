// The walk with pages tested ahead on several threads: whatever the number of threads, the
// host sees the same shows, results, counts and notices in the same order, and a stop leaves
// no page repaired that was not reported; so too on a disk whose reads wait, where pages are
// read ahead on readers of their own. Built for every system.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/fs/ThreadWaits.h"
#include "tests/engine/WalkFixture.h"

namespace pagescour {
namespace {

// More entries than the walk may hold ahead, in more folders than it keeps open for them.
constexpr int Folders = 300;
constexpr int FilesPerFolder = 14;

std::string Folder(int folder) { return "d" + std::to_string(folder); }

// Pages whose name says "bad" cannot be opened, with a reason, on whatever thread. With a
// delay, every open of a page waits as one on a cold disk does, and the threads that opened
// pages are noted.
class UnreadablePages : public ListingFileSystem {
 public:
  static constexpr fs::ErrorNumber Reason = 5;
  fs::Opened<fs::ReadableFile> OpenForReadingIn(fs::Folder& folder,
                                                const std::string& name) override {
    if (openDelay.count() > 0) {
      std::this_thread::sleep_for(openDelay);
      std::lock_guard lock(mutex);
      openers.insert(std::this_thread::get_id());
    }
    if (name.find("bad") == std::string::npos) {
      return ListingFileSystem::OpenForReadingIn(folder, name);
    }
    return fs::Opened<fs::ReadableFile>::Failed(Reason);
  }

  std::chrono::microseconds openDelay{0};
  std::mutex mutex;
  std::set<std::thread::id> openers;
};

// Whether this system tells a thread's waits: where it does not, nothing is read ahead.
bool SystemCountsWaits() {
  const std::uint64_t before = fs::ThreadWaits();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return fs::ThreadWaits() != before;
}

class ThreadedWalk : public Walk {
 protected:
  void SetUp() override {
    Walk::SetUp();
    fileSystem.backupRoot = home / "!pagescour/";
    fileSystem.order = std::less<std::string>();
  }
  void TearDown() override {
    testing::TheTestScan().ScanThreads = 0;
    Walk::TearDown();
  }

  // Folders of pages, some infected, some unreadable, among other files and a subfolder; a
  // folder that cannot be listed and one whose listing fails part way.
  void MakeTree() {
    for (int folder = 0; folder < Folders; ++folder) {
      for (int file = 0; file < FilesPerFolder; ++file) {
        const std::string name = Folder(folder) + "/" + (file == 3 ? "sub/" : "") + "p" +
                                 std::to_string(file) + (file % 5 == 4 ? ".txt" : ".htm");
        const bool infected = (folder + file) % 3 == 0;
        Write(name, infected ? Infected : "<html>clean</html>");
        if (infected && name.ends_with(".htm")) infectedPages.push_back(name);
      }
      if (folder % 50 == 7) Write(Folder(folder) + "/bad.php", Infected);
    }
    fileSystem.unreadable.insert(Path(Folder(11)));
    fileSystem.failAfter[Path(Folder(12))] = 4;
    fileSystem.failAfterError = UnreadablePages::Reason;
  }
  void Reinfect() {
    for (const std::string& page : infectedPages) Write(page, Infected);
  }

  // A whole scan of the tree on this many threads: what the host saw.
  Events ScanOn(std::size_t threads) {
    Reinfect();
    testing::TheTestScan().ResetCounts();
    testing::TheTestScan().ScanActive = true;
    testing::TheTestScan().ScanThreads = threads;
    host.events.clear();
    host.notices.clear();
    Events seen = WalkRoot();
    for (const std::string& notice : host.notices) seen.push_back("notice " + notice);
    return seen;
  }

  std::vector<std::string> infectedPages;
  UnreadablePages fileSystem;
  fs::ScopedFileSystem scopedFileSystem{fileSystem};
};

TEST_F(ThreadedWalk, AnyNumberOfThreadsShowsReportsAndTellsInTheOrderOfOne) {
  MakeTree();
  const Events one = ScanOn(1);
  std::size_t results = 0;
  for (const std::string& event : one) results += event.starts_with("result");
  // Folder 11 is never listed; folder 12 only in part.
  ASSERT_GT(results, infectedPages.size() * 9 / 10);
  ASSERT_EQ(std::count(one.begin(), one.end(), "notice PageNotRead d7/bad.php 5"), 1);
  ASSERT_EQ(std::count(one.begin(), one.end(), "notice ListingCut d12 5"), 1);

  for (const std::size_t threads : {std::size_t{2}, std::size_t{4}, MachineThreads()}) {
    const Events many = ScanOn(threads);
    ASSERT_EQ(many.size(), one.size()) << threads << " threads";
    for (std::size_t i = 0; i < one.size(); ++i) {
      ASSERT_EQ(many[i], one[i]) << threads << " threads, event " << i;
    }
    EXPECT_EQ(ReadFile(Path(infectedPages.back())), "<html></html>") << threads;
  }
}

TEST_F(ThreadedWalk, OnADiskWhoseReadsWaitPagesAreReadAheadAndToldInTheOrderOfOne) {
  MakeTree();
  const Events one = ScanOn(1);
  fileSystem.openDelay = std::chrono::microseconds(300);
  const Events many = ScanOn(2);
  ASSERT_EQ(many.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) ASSERT_EQ(many[i], one[i]) << "event " << i;
  EXPECT_EQ(ReadFile(Path(infectedPages.back())), "<html></html>");
  // More threads opened pages than the scan's two: readers did, ahead of the tests.
  if (SystemCountsWaits()) {
    EXPECT_GT(fileSystem.openers.size(), 2u);
  }
}

// Stopped at a show, or by another thread at any moment: each page is repaired exactly when
// a result says so, and the results are the first ones of a whole scan, in its order.
TEST_F(ThreadedWalk, AStopRepairsNothingThatIsNotReported) {
  MakeTree();
  Events whole;
  for (const std::string& event : ScanOn(1)) {
    if (event.starts_with("result")) whole.push_back(event);
  }
  const struct {
    const char* when;
    std::string stopAt;
    std::chrono::microseconds stopAfter;
    std::chrono::microseconds openDelay{};  // pages read ahead where reads wait
  } cases[] = {
      {"at the first page", "d0/p0.htm", {}},
      {"past the steps held ahead", Folder(280) + "/p1.htm", {}},
      {"by another thread, early", "", std::chrono::microseconds(2000)},
      {"by another thread, later", "", std::chrono::microseconds(40000)},
      {"reads wait, at a page", Folder(150) + "/p1.htm", {}, std::chrono::microseconds(300)},
      {"reads wait, by another thread", "", std::chrono::microseconds(40000),
       std::chrono::microseconds(300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    fileSystem.openDelay = c.openDelay;
    host.stopAt = c.stopAt;
    std::thread stopper;
    if (c.stopAfter.count() > 0) {
      stopper = std::thread([&c] {
        std::this_thread::sleep_for(c.stopAfter);
        testing::TheTestScan().ScanActive = false;
      });
    }
    ScanOn(std::max<std::size_t>(2, MachineThreads()));
    if (stopper.joinable()) stopper.join();
    host.stopAt.clear();

    Events reported;
    std::set<std::string> reportedPages;
    for (const std::string& event : host.events) {
      if (!event.starts_with("result")) continue;
      reported.push_back(event);
      reportedPages.insert(event.substr(7, event.find(' ', 7) - 7));
    }
    ASSERT_LE(reported.size(), whole.size());
    EXPECT_TRUE(std::equal(reported.begin(), reported.end(), whole.begin()));
    for (const std::string& page : infectedPages) {
      const bool cleaned = ReadFile(Path(page)) == "<html></html>";
      EXPECT_EQ(cleaned, reportedPages.contains(page)) << page;
    }
    // After the page the stop came at, only folders are shown, as the walk leaves them, and
    // the pages whose repair was under way, which are reported.
    const Events shown = host.Shown();
    const auto stop = std::find(shown.begin(), shown.end(), c.stopAt);
    if (!c.stopAt.empty()) {
      ASSERT_NE(stop, shown.end());
      for (auto later = stop + 1; later != shown.end(); ++later) {
        if (later->find('.') == std::string::npos) continue;
        EXPECT_TRUE(reportedPages.contains(*later)) << *later;
      }
    }
  }
}

}  // namespace
}  // namespace pagescour
