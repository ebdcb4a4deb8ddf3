// pagescour-cli --watch where the system's inotify limits are lowered for a moment to reach them:
// these settings hold for every process of the machine, so this program runs alone (its
// tests are RUN_SERIAL), and each setting is put back as soon as the watcher has started.

#include <signal.h>

#include "tests/app/WatchFixture.h"

namespace pagescour {
namespace {

using testing::AsUser;
using testing::CliWatch;
using testing::Code;
using testing::Infected;
using testing::IsClean;
using testing::Nobody;
using testing::Overwrite;
using testing::ScopedSetting;
using testing::TempFolder;
using testing::WatchProcess;

// Events dropped while it could not read them: it says so and scans again.
TEST_P(CliWatch, AnOverflowedQueueIsToldAndEveryPageStillEndsClean) {
  // inotify's queue is set when the watcher starts; fanotify's holds 16384 events.
  ScopedSetting queue("/proc/sys/fs/inotify/max_queued_events", "16");
  const bool inotify = User() != 0;
  if (inotify && !queue.Set()) GTEST_SKIP() << "cannot lower fs.inotify.max_queued_events";
  const auto watch = Start({site});
  queue.Restore();
  // Files of no page fill the queue; the pages among them must not be lost with it.
  const int fillers = inotify ? 100 : 20000, pages = 20;
  watch->Signal(SIGSTOP);
  Write([&] {
    for (int filler = 0; filler < fillers; ++filler) {
      Overwrite(site + "/f" + std::to_string(filler) + ".txt", "");
      if (filler % (fillers / pages) == 0) {
        Overwrite(site + "/p" + std::to_string(filler * pages / fillers) + ".htm", Infected);
      }
    }
  });
  watch->Signal(SIGCONT);
  EXPECT_TRUE(WatchProcess::Until([&] {
    for (int page = 0; page < pages; ++page) {
      if (!IsClean(site + "/p" + std::to_string(page) + ".htm")) return false;
    }
    return true;
  }));
  EXPECT_EQ(watch->Stop(), 128 + SIGTERM);
  EXPECT_NE(watch->Err().find("监视事件丢失，重新扫描：" + site), std::string::npos)
      << watch->Err();
}

INSTANTIATE_TEST_SUITE_P(Watchers, CliWatch, ::testing::ValuesIn(testing::Watchers),
                         testing::WatcherName);

// Without privileges each folder takes a watch of the user's; past the limit it says what the
// limit is and how to raise it, and goes on with the folders it has.
TEST(CliWatchLimit, AReachedWatchLimitIsToldWithTheSysctlThatRaisesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set the limit and drop privileges";
  TempFolder fixture, home;
  const std::string site = fixture / "site";
  ::chmod(fixture.Path().c_str(), 0755);
  std::filesystem::create_directories(site);
  ASSERT_EQ(::chown(site.c_str(), Nobody, Nobody), 0);
  ASSERT_TRUE(AsUser(Nobody, [&] {
    for (const char* folder : {"a", "b", "c", "d", "e"}) {
      std::filesystem::create_directories(site + "/" + folder);
    }
    Overwrite(site + "/seed.htm", Infected);
  }));
  ScopedSetting limit("/proc/sys/fs/inotify/max_user_watches", "3");
  if (!limit.Set()) GTEST_SKIP() << "cannot set fs.inotify.max_user_watches";
  WatchProcess watch({"--watch", "--json", "-q", "-c", Code, site}, home.Path(), Nobody);
  ASSERT_TRUE(WatchProcess::Until([&] { return !watch.RecordsOf(site + "/seed.htm").empty(); }));
  limit.Restore();
  // Told on stderr, which is read apart from the records.
  EXPECT_TRUE(WatchProcess::Until([&] {
    return watch.Err().find("无法监视更多文件夹") != std::string::npos;
  })) << watch.Err();
  EXPECT_NE(watch.Err().find("fs.inotify.max_user_watches = 3"), std::string::npos);
  EXPECT_NE(watch.Err().find("sysctl fs.inotify.max_user_watches="), std::string::npos);
  // The folder it watched first is still watched.
  ASSERT_TRUE(AsUser(Nobody, [&] { Overwrite(site + "/late.htm", Infected); }));
  EXPECT_TRUE(WatchProcess::Until([&] { return IsClean(site + "/late.htm"); }));
  EXPECT_EQ(watch.Stop(), 128 + SIGTERM);
}

}  // namespace
}  // namespace pagescour
