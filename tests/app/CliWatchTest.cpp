// pagescour-cli --watch as a program: pages written while it runs end clean, through fanotify
// (as root) and through inotify (privileges dropped), and what it cannot see is told.
// What needs a system-wide setting changed is in CliWatchSettingsTest.cpp.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/app/WatchFixture.h"

namespace pagescour {
namespace {

using testing::Append;
using testing::AsUser;
using testing::Cleaned;
using testing::CliWatch;
using testing::Code;
using testing::Infected;
using testing::IsClean;
using testing::Nobody;
using testing::Overwrite;
using testing::ReadFile;
using testing::WatchProcess;
using testing::WriteFile;

TEST_P(CliWatch, PagesWrittenAppendedMovedInOrMadeInNewFoldersEndClean) {
  const auto watch = Start({site});
  const std::string written = site + "/written.htm", appended = site + "/appended.php",
                    moved = site + "/moved.html", nested = site + "/a/b/c/nested.htm",
                    rewritten = site + "/rewritten.htm";
  Write([&] {
    Overwrite(appended, "<html>");
    Overwrite(written, Infected);
    Append(appended, Code + "<body></body></html>");
    Overwrite(outside + "/moved.html", Infected);
    std::filesystem::rename(outside + "/moved.html", moved);
    std::filesystem::create_directories(site + "/a/b/c");
    Overwrite(nested, Infected);
    for (int time = 0; time < 1000; ++time) Overwrite(rewritten, Infected);
  });
  const std::vector<std::string> pages{written, appended, moved, nested, rewritten};
  EXPECT_TRUE(WatchProcess::Until([&] {
    for (const std::string& page : pages) {
      if (!IsClean(page) || watch->RecordsOf(page).empty()) return false;
    }
    return true;
  })) << watch->Err();
  EXPECT_EQ(watch->Stop(), 128 + SIGTERM);

  const std::vector<nlohmann::json> records = watch->Records();
  ASSERT_FALSE(records.empty());
  const std::set<std::string> known(pages.begin(), pages.end());
  int cleaned = 0;
  for (std::size_t i = 0; i + 1 < records.size(); ++i) {
    const nlohmann::json& record = records[i];
    EXPECT_EQ(record["outcome"], "cleaned") << record;
    EXPECT_TRUE(record.contains("time")) << record;
    const std::string path = record["path"];
    EXPECT_TRUE(known.contains(path) || path == site + "/seed.htm") << record;
    ++cleaned;
  }
  EXPECT_EQ(records.back()["summary"]["cleaned"], cleaned);
  EXPECT_EQ(records.back()["summary"]["failed"], 0);
  for (const std::string& page : pages) EXPECT_EQ(ReadFile(page), Cleaned) << page;
  EXPECT_EQ(watch->Err(), "");
}

// Its own rename is no new write: a page with the code twice loses one occurrence per write.
TEST_P(CliWatch, ItsOwnRepairDoesNotBringThePageBack) {
  const auto watch = Start({site});
  const std::string twice = site + "/twice.htm", sentinel = site + "/sentinel.htm";
  Write([&] { Overwrite(twice, Code + Code); });
  ASSERT_TRUE(WatchProcess::Until([&] { return !watch->RecordsOf(twice).empty(); }));
  // Written after that repair's rename: its record comes after any the rename could cause.
  Write([&] { Overwrite(sentinel, Infected); });
  ASSERT_TRUE(WatchProcess::Until([&] { return !watch->RecordsOf(sentinel).empty(); }));
  EXPECT_EQ(watch->RecordsOf(twice).size(), 1u);
  EXPECT_EQ(ReadFile(twice), Code);
  EXPECT_EQ(watch->Stop(), 128 + SIGTERM);
}

// A page someone holds open for writing is not told as a failure: the close of that writer
// brings it back, and then it is cleaned.
TEST_P(CliWatch, APageHeldOpenForWritingIsCleanedOnceItsWriterCloses) {
  const auto watch = Start({site});
  const std::string held = site + "/held.htm";
  Write([&] {
    const int writer = ::open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    Overwrite(held, Infected);
    // Time for the watcher to meet the page busy; nothing depends on how much.
    ::usleep(300'000);
    ::close(writer);
  });
  EXPECT_TRUE(WatchProcess::Until([&] { return IsClean(held); }));
  EXPECT_EQ(watch->Stop(), 128 + SIGTERM);
  const std::vector<nlohmann::json> records = watch->RecordsOf(held);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["outcome"], "cleaned");
  EXPECT_EQ(watch->Err(), "");
}

// A folder that lived outside, where the watch learnt to pass over its events, is watched
// like the rest once it is moved in.
TEST_P(CliWatch, AFolderMovedInFromOutsideIsWatchedLikeTheRest) {
  const auto watch = Start({site});
  // A sentinel's record comes after the watch has acted on everything written before it.
  const auto sentinelCleaned = [&](const std::string& sentinel) {
    Write([&] { Overwrite(sentinel, Infected); });
    return WatchProcess::Until([&] { return !watch->RecordsOf(sentinel).empty(); });
  };
  Write([&] {
    std::filesystem::create_directories(outside + "/old");
    Overwrite(outside + "/old/before.htm", "<p>outside</p>");
  });
  ASSERT_TRUE(sentinelCleaned(site + "/first.htm")) << watch->Err();
  Write([&] { std::filesystem::rename(outside + "/old", site + "/old"); });
  ASSERT_TRUE(sentinelCleaned(site + "/second.htm")) << watch->Err();
  const std::string later = site + "/old/later.htm";
  Write([&] { Overwrite(later, Infected); });
  EXPECT_TRUE(WatchProcess::Until([&] { return IsClean(later); })) << watch->Err();
  EXPECT_EQ(watch->Stop(), 128 + SIGTERM);
}

// A site user swaps a folder for a link to elsewhere while a change in it waits: nothing
// outside is touched, through the link or by the old folder's handle.
TEST_P(CliWatch, AFolderSwappedForALinkLeadsNoRepairOutside) {
  Write([&] { std::filesystem::create_directories(site + "/d"); });
  const auto watch = Start({site});
  watch->Signal(SIGSTOP);
  WriteFile(outside + "/p.htm", Infected);
  struct stat before {};
  ASSERT_EQ(::stat((outside + "/p.htm").c_str(), &before), 0);
  Write([&] {
    Overwrite(site + "/d/p.htm", Infected);
    std::filesystem::rename(site + "/d", site + "/kept");
    std::filesystem::create_directory_symlink(outside, site + "/d");
  });
  watch->Signal(SIGCONT);
  // The page moved with its folder stays inside: the new folder's scan cleans it.
  EXPECT_TRUE(WatchProcess::Until([&] { return IsClean(site + "/kept/p.htm"); }));
  EXPECT_EQ(watch->Stop(), 128 + SIGTERM);
  struct stat after {};
  ASSERT_EQ(::stat((outside + "/p.htm").c_str(), &after), 0);
  EXPECT_EQ(ReadFile(outside + "/p.htm"), Infected);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  for (const nlohmann::json& record : watch->Records()) {
    EXPECT_FALSE(record.value("path", "").starts_with(site + "/d/")) << record;
  }
}

// A watched folder that goes is told; the others are still watched; with none left it ends.
TEST_P(CliWatch, AFolderThatGoesIsToldAndTheLastOneEndsTheWatch) {
  const std::string other = fixture / "other";
  std::filesystem::create_directories(other);
  ASSERT_EQ(::chown(other.c_str(), User(), User()), 0);
  const auto watch = Start({site, other});
  std::filesystem::remove_all(site);
  EXPECT_TRUE(WatchProcess::Until(
      [&] { return watch->Err().find("停止监视：" + site) != std::string::npos; }));
  Write([&] { Overwrite(other + "/late.htm", Infected); });
  EXPECT_TRUE(WatchProcess::Until([&] { return IsClean(other + "/late.htm"); }));
  std::filesystem::remove_all(other);
  EXPECT_EQ(watch->Wait(), 1);
  EXPECT_NE(watch->Err().find("停止监视：" + other), std::string::npos) << watch->Err();
}

INSTANTIATE_TEST_SUITE_P(Watchers, CliWatch, ::testing::ValuesIn(testing::Watchers),
                         testing::WatcherName);

}  // namespace
}  // namespace pagescour
