// The watch over the Windows backend, run under Wine by scripts/test-windows. Wine gives
// ReadDirectoryChangesW from inotify watches its server places on the folder and each folder
// beneath it: names created, written, renamed and removed are told, subtrees included, and
// share modes are enforced by its server, so a writer's handle denies our open as Windows
// would. It does not model an NTFS journal: no overflow from a full kernel buffer (an
// inotify overflow is not passed on as ERROR_NOTIFY_ENUM_DIR), no delayed last-write
// notification, and no short-name aliases; those paths are not exercised here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Watch.h"
#include "tests/engine/win32/Win32Fixture.h"
#include "tests/support/TestScan.h"

namespace pagescour {
namespace {

using testing::TempFolder;

const std::string Code = "<iframe src=evil></iframe>";
const std::string Infected = "<p>a</p>" + Code + "<p>b</p>";
const std::string Cleaned = "<p>a</p><p>b</p>";

// The watch's repairs and notices, as they come from its thread.
class WatchRecorder : public testing::TestSink {
 public:
  void ShowScanning(const std::string&) override {}
  void Result(const PageOutcome& outcome, const Tally&) override {
    const std::lock_guard lock(mutex_);
    cleaned_.push_back(outcome.treatment == Treatment::Cleaned ? outcome.path
                                                               : "failed " + outcome.path);
  }
  void ReportScanEvent(ScanEvent event, const std::string& path, fs::ErrorNumber) override {
    const std::lock_guard lock(mutex_);
    if (event == ScanEvent::WatchedFolderGone) gone_.push_back(path);
  }
  std::vector<std::string> Cleaned() const {
    const std::lock_guard lock(mutex_);
    return cleaned_;
  }
  // Whether the page's repair was told, cleaned or not.
  bool Told(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    return std::find(cleaned_.begin(), cleaned_.end(), path) != cleaned_.end() ||
           std::find(cleaned_.begin(), cleaned_.end(), "failed " + path) != cleaned_.end();
  }
  std::vector<std::string> Gone() const {
    const std::lock_guard lock(mutex_);
    return gone_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> cleaned_;
  std::vector<std::string> gone_;
};

// The page as it is now, read beside whoever holds it open. The tests look at a page only
// once its repair was told: Windows replaces no open file, and a repair meeting the test's
// own look would fail.
std::string ReadShared(const std::string& path) {
  const HANDLE file = ::CreateFileW(testing::SystemPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string content(4096, '\0');
  DWORD got = 0;
  const bool read =
      ::ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &got, nullptr) != FALSE;
  ::CloseHandle(file);
  content.resize(read ? got : 0);
  return content;
}

// Waits, never asserting how long, until the condition holds; false after a bound long past
// any watch's latency.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    ::Sleep(10);
  }
  return true;
}

// A watch over folders on its own thread, stopped as the command line's Ctrl-C stops it.
class Win32Watch : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& folders) {
    thread_ = std::thread([this, folders] {
      const ScanOptions options = testing::OptionsOf(recorder, {Code});
      ScanCounts counts;
      const ScanContext context(options, fs::CurrentFileSystem(), active_, counts, recorder);
      end = ScanAndWatch(context, folders);
      ended_ = true;
    });
  }
  void Stop() {
    active_ = false;
    if (thread_.joinable()) thread_.join();
  }
  void TearDown() override { Stop(); }
  bool Ended() const { return ended_; }
  // The scan is over once a page written before it was cleaned.
  void StartAndAwaitScan(const std::vector<std::string>& folders, const std::string& seeded) {
    ASSERT_TRUE(testing::WriteLongFile(seeded, Infected));
    Start(folders);
    ASSERT_TRUE(Eventually([&] { return recorder.Told(seeded); }));
    ASSERT_EQ(ReadShared(seeded), Cleaned);
  }

  TempFolder fixture;
  const std::string site = fixture.Path() + "\\site";
  WatchRecorder recorder;
  WatchEnd end{WatchEnd::Reason::NotWatched, 0};

 private:
  std::atomic<bool> active_{true};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

TEST_F(Win32Watch, PagesWrittenOrMadeInNewFoldersEndCleanAndTheStopEndsTheWatch) {
  testing::CreateFolders(site);
  StartAndAwaitScan({site}, site + "\\seeded.htm");
  const std::string written = site + "\\index.htm";
  const std::string nested = site + "\\a\\b\\c\\deep.php";
  ASSERT_TRUE(testing::WriteLongFile(written, Infected));
  testing::CreateFolders(site + "\\a\\b\\c");
  ASSERT_TRUE(testing::WriteLongFile(nested, Infected));
  EXPECT_TRUE(Eventually([&] { return recorder.Told(written) && recorder.Told(nested); }));
  EXPECT_EQ(ReadShared(written), Cleaned);
  EXPECT_EQ(ReadShared(nested), Cleaned);
  Stop();
  EXPECT_EQ(end.reason, WatchEnd::Reason::Stopped);
  std::vector<std::string> cleaned = recorder.Cleaned();
  std::sort(cleaned.begin(), cleaned.end());
  EXPECT_EQ(cleaned, (std::vector<std::string>{nested, written, site + "\\seeded.htm"}));
}

// The system tells of the writes, not of the close: the page is left to its writer while he
// holds it, then cleaned once.
TEST_F(Win32Watch, APageHeldOpenForWritingIsCleanedOnceItsWriterCloses) {
  testing::CreateFolders(site);
  StartAndAwaitScan({site}, site + "\\seeded.htm");
  const std::string page = site + "\\held.htm";
  const HANDLE writer = ::CreateFileW(testing::SystemPath(page).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(
      ::WriteFile(writer, Infected.data(), static_cast<DWORD>(Infected.size()), &written, nullptr));
  // Long enough for several tries of the page, were it not held.
  ::Sleep(300);
  const std::string whileHeld = ReadShared(page);
  ::CloseHandle(writer);
  EXPECT_EQ(whileHeld, Infected);
  EXPECT_TRUE(Eventually([&] { return recorder.Told(page); }));
  EXPECT_EQ(ReadShared(page), Cleaned);
  Stop();
  EXPECT_EQ(recorder.Cleaned(), (std::vector<std::string>{site + "\\seeded.htm", page}));
}

// The watched folders are renamed away, so that their paths lead nowhere. Wine lets a folder
// be renamed while the watch holds it open without sharing deletion; Windows would refuse the
// rename, and there a watched folder cannot go while it is watched.
TEST_F(Win32Watch, AFolderThatGoesIsToldTheRestGoesOnAndTheLastOneEndsTheWatch) {
  const std::string other = fixture.Path() + "\\other";
  testing::CreateFolders(site);
  testing::CreateFolders(other);
  StartAndAwaitScan({site, other}, other + "\\seeded.htm");
  ASSERT_TRUE(::MoveFileW(testing::SystemPath(site).c_str(),
                          testing::SystemPath(fixture.Path() + "\\moved").c_str()));
  ASSERT_TRUE(Eventually([&] { return !recorder.Gone().empty(); }));
  const std::string page = other + "\\after.htm";
  ASSERT_TRUE(testing::WriteLongFile(page, Infected));
  EXPECT_TRUE(Eventually([&] { return recorder.Told(page); }));
  EXPECT_EQ(ReadShared(page), Cleaned);
  ASSERT_TRUE(::MoveFileW(testing::SystemPath(other).c_str(),
                          testing::SystemPath(fixture.Path() + "\\moved2").c_str()));
  EXPECT_TRUE(Eventually([&] { return Ended(); }));
  EXPECT_EQ(end.reason, WatchEnd::Reason::NoFolderLeft);
  EXPECT_EQ(recorder.Gone(), (std::vector<std::string>{site, other}));
}

}  // namespace
}  // namespace pagescour
