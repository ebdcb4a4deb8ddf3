// pagescour-cli --watch as a program: pages written while it runs end clean, through fanotify
// (as root) and through inotify (privileges dropped), and what it cannot see is told.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/app/WatchProcess.h"
#include "tests/support/Fixture.h"

namespace pagescour {
namespace {

using testing::AsUser;
using testing::ReadFile;
using testing::TempFolder;
using testing::WatchProcess;
using testing::WriteFile;

const std::string Code = "<script src=http://bad.example/x.js></script>";
const std::string Infected = "<html>" + Code + "<body></body></html>";
const std::string Cleaned = "<html><body></body></html>";
constexpr uid_t Nobody = 65534;

// Who watches, and so by which means.
struct Watcher {
  const char* name;
  uid_t user;
  const char* notifier;
};
const Watcher Watchers[] = {{"root", 0, "fanotify"}, {"nobody", Nobody, "inotify"}};

std::string WatcherName(const ::testing::TestParamInfo<Watcher>& info) { return info.param.name; }

// Rewrites the file in place, as an editor or an upload does.
void Overwrite(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::write(fd, content.data(), content.size()) < 0) ::perror("write");
  ::close(fd);
}

void Append(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::app) << content;
}

bool IsClean(const std::string& path) { return ReadFile(path) == Cleaned; }

// A sysctl set for a while and put back as it was.
class ScopedSetting {
 public:
  ScopedSetting(std::string path, const std::string& value) : path_(std::move(path)) {
    old_ = ReadFile(path_);
    set_ = !old_.empty() && WriteFile(path_, value);
  }
  ~ScopedSetting() { Restore(); }
  bool Set() const { return set_; }
  void Restore() {
    if (set_) WriteFile(path_, old_);
    set_ = false;
  }

 private:
  std::string path_;
  std::string old_;
  bool set_ = false;
};

class CliWatch : public ::testing::TestWithParam<Watcher> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: fanotify, and dropping privileges";
    site = fixture / "site";
    outside = fixture / "outside";
    std::filesystem::create_directories(site);
    std::filesystem::create_directories(outside);
    WriteFile(site + "/seed.htm", Infected);
    // The dropped watcher may enter the fixture and write the site; its pages are its own.
    ::chmod(fixture.Path().c_str(), 0755);
    for (const std::string& path : {site, outside, site + "/seed.htm"}) {
      ASSERT_EQ(::chown(path.c_str(), User(), User()), 0) << path;
    }
  }

  uid_t User() const { return GetParam().user; }

  // Starts the watcher and waits for the scan's record of the seed page: from then on it
  // watches, since it watches before it scans.
  std::unique_ptr<WatchProcess> Start(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"--watch", "--json", "-q", "-c", Code};
    arguments.insert(arguments.end(), more.begin(), more.end());
    auto watch = std::make_unique<WatchProcess>(arguments, home.Path(), User());
    EXPECT_TRUE(WatchProcess::Until([&] { return !watch->RecordsOf(site + "/seed.htm").empty(); }))
        << watch->Err();
    EXPECT_EQ(watch->Notifiers(), std::vector<std::string>{GetParam().notifier});
    return watch;
  }

  // Runs the writes as the watcher's user, so that its repairs may keep their owner.
  void Write(const std::function<void()>& writes) { ASSERT_TRUE(AsUser(User(), writes)); }

  TempFolder fixture;
  TempFolder home;
  std::string site;
  std::string outside;
};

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

INSTANTIATE_TEST_SUITE_P(Watchers, CliWatch, ::testing::ValuesIn(Watchers), WatcherName);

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
  EXPECT_NE(watch.Err().find("无法监视更多文件夹"), std::string::npos) << watch.Err();
  EXPECT_NE(watch.Err().find("fs.inotify.max_user_watches = 3"), std::string::npos);
  EXPECT_NE(watch.Err().find("sysctl fs.inotify.max_user_watches="), std::string::npos);
  // The folder it watched first is still watched.
  ASSERT_TRUE(AsUser(Nobody, [&] { Overwrite(site + "/late.htm", Infected); }));
  EXPECT_TRUE(WatchProcess::Until([&] { return IsClean(site + "/late.htm"); }));
  EXPECT_EQ(watch.Stop(), 128 + SIGTERM);
}

}  // namespace
}  // namespace pagescour
