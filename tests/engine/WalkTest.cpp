// The folder walk over small trees: its order, filter, stop, skips and failures, through a
// file system whose listings the test shapes, and the POSIX cases (links, FIFOs, depth)
// through the real one.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "engine/Walk.h"
#include "engine/state/ScanState.h"
#include "tests/support/Fixture.h"
#include "tests/support/ListingFileSystem.h"
#include "tests/support/WalkRecorder.h"
#include "tests/support/Scan.h"

namespace pagescour {
namespace {

using testing::ScanFolder;
using testing::ListingFileSystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WalkRecorder;
using testing::WriteFile;
using Events = std::vector<std::string>;

const std::string Code = "<script>evil()</script>";
const std::string Infected = "<html>" + Code + "</html>";

// A device number no real mount has.
constexpr std::uint64_t ForeignDevice = 0xFFFF'FFFF'0000'0001;

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    TheScanState().CodeToRemove = Code;
    TheScanState().ResetCounts();
    TheScanState().ScanActive = true;
    fileSystem.backupRoot = home.Path() + "/!pagescour/";
  }
  void TearDown() override {
    TheScanState().CodeToRemove.clear();
    TheScanState().ScanActive = false;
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

TEST_F(Walk, FollowsTheListingOrderEnteringFoldersWhenMetAndExaminingThemAfterTheirSubtree) {
  Write("a.htm", Infected);
  Write("b.txt", Infected);
  Write("sub/c.php", Infected);
  Write("sub/d.css");
  Write("e.js", "clean");
  struct Case {
    const char* order;
    ListingFileSystem::NameOrder less;
    Events expected;
  } cases[] = {
      {"descending",
       std::greater<std::string>(),
       {"show sub/d.css", "show sub/c.php", "result sub/c.php cleaned 1 1 0", "show sub",
        "show e.js", "show b.txt", "show a.htm", "result a.htm cleaned 2 2 0"}},
      {"ascending",
       std::less<std::string>(),
       {"show a.htm", "result a.htm cleaned 1 1 0", "show b.txt", "show e.js", "show sub/c.php",
        "result sub/c.php cleaned 2 2 0", "show sub/d.css", "show sub"}},
  };
  for (const Case& c : cases) {
    Write("a.htm", Infected);
    Write("sub/c.php", Infected);
    TheScanState().ResetCounts();
    host.events.clear();
    fileSystem.openedForReading.clear();
    fileSystem.order = c.less;
    EXPECT_EQ(WalkRoot(), c.expected) << c.order;
    EXPECT_EQ(TheScanState().InfectedCount, 2) << c.order;
    EXPECT_EQ(ReadFile(Path("a.htm")), "<html></html>") << c.order;
    // b.txt is shown but, not being a page, never read; e.js is read and found clean.
    EXPECT_FALSE(Opened("b.txt")) << c.order;
    EXPECT_TRUE(Opened("e.js")) << c.order;
    EXPECT_EQ(ReadFile(Path("b.txt")), Infected) << c.order;
  }
}

TEST_F(Walk, AFolderWithOrWithoutItsFinalSeparatorIsWalkedAlike) {
  Write("a.htm");
  Write("sub/b.txt");
  fileSystem.order = std::less<std::string>();
  const Events plain = WalkRoot();
  host.events.clear();
  ScanFolder(host, root.Path() + "/");
  EXPECT_EQ(host.events, plain);
  EXPECT_EQ(plain, (Events{"show a.htm", "show sub/b.txt", "show sub"}));
}

TEST_F(Walk, EntriesWithHigherAttributeBitsArePassedOverButSuchFoldersAreWalked) {
  const fs::AttributeWord highBits[] = {fs::attribute::Device,     fs::attribute::Normal,
                                        fs::attribute::Temporary,  fs::attribute::Sparse,
                                        fs::attribute::Compressed, fs::attribute::Offline,
                                        fs::attribute::Encrypted};
  for (fs::AttributeWord bit : highBits) {
    const std::string name = "f" + std::to_string(bit) + ".htm";
    Write(name, Infected);
    fileSystem.extraBits[Path(name)] = bit;
  }
  Write("common.htm", Infected);
  fileSystem.extraBits[Path("common.htm")] = 0x3F & ~fs::attribute::Directory;
  Write("packed/inner.htm", Infected);
  fileSystem.extraBits[Path("packed")] = fs::attribute::Compressed;
  Write("junction/inner.htm", Infected);
  fileSystem.extraBits[Path("junction")] = fs::attribute::ReparsePoint;
  fileSystem.order = std::less<std::string>();

  EXPECT_EQ(WalkRoot(),
            (Events{"show common.htm", "result common.htm cleaned 1 1 0", "show junction/inner.htm",
                    "result junction/inner.htm cleaned 2 2 0", "show packed/inner.htm",
                    "result packed/inner.htm cleaned 3 3 0"}));
  for (fs::AttributeWord bit : highBits) {
    const std::string name = "f" + std::to_string(bit) + ".htm";
    EXPECT_FALSE(Opened(name)) << name;
    EXPECT_EQ(ReadFile(Path(name)), Infected) << name;
  }
}

TEST_F(Walk, AStopEndsEachLevelAtItsNextFileEntry) {
  // root: a/ b/ r1.txt r2.txt; a: a1.txt ab/ ac.txt; ab: b1.txt b2.txt; b: c1.txt
  for (const char* file :
       {"r1.txt", "r2.txt", "a/a1.txt", "a/ac.txt", "a/ab/b1.txt", "a/ab/b2.txt", "b/c1.txt"}) {
    Write(file);
  }
  fileSystem.order = std::less<std::string>();
  struct Case {
    std::string stopAt;
    Events shown;
  } cases[] = {
      {"",
       {"a/a1.txt", "a/ab/b1.txt", "a/ab/b2.txt", "a/ab", "a/ac.txt", "a", "b/c1.txt", "b",
        "r1.txt", "r2.txt"}},
      // Folders met after the stop are still entered; each folder's entry is still examined.
      {"a/a1.txt", {"a/a1.txt", "a/ab", "a", "b"}},
      {"a/ab/b1.txt", {"a/a1.txt", "a/ab/b1.txt", "a/ab", "a", "b"}},
      {"b/c1.txt",
       {"a/a1.txt", "a/ab/b1.txt", "a/ab/b2.txt", "a/ab", "a/ac.txt", "a", "b/c1.txt", "b"}},
      {"r1.txt",
       {"a/a1.txt", "a/ab/b1.txt", "a/ab/b2.txt", "a/ab", "a/ac.txt", "a", "b/c1.txt", "b",
        "r1.txt"}},
  };
  for (const Case& c : cases) {
    TheScanState().ScanActive = true;
    host.events.clear();
    host.stopAt = c.stopAt;
    WalkRoot();
    EXPECT_EQ(host.Shown(), c.shown) << "stop at " << c.stopAt;
  }
  EXPECT_EQ(fileSystem.openListings, 0);
}

TEST_F(Walk, TheBackupTreeIsNeverWalked) {
  MakeFolder("home");
  fileSystem.backupRoot = Path("home/!pagescour/");
  Write("home/!pagescour/site/x.htm.rename", Infected);
  Write("home/!pagescour/y.htm", Infected);
  Write("home/z.htm", Infected);
  fileSystem.order = std::less<std::string>();

  // Its own folder entry is examined, as any folder's; nothing below it.
  EXPECT_EQ(WalkRoot(), (Events{"show home/!pagescour", "show home/z.htm",
                                "result home/z.htm cleaned 1 1 0", "show home"}));
  EXPECT_EQ(ReadFile(Path("home/!pagescour/y.htm")), Infected);
  for (const std::string& start : {Path("home/!pagescour"), Path("home/!pagescour/site/")}) {
    host.events.clear();
    ScanFolder(host, start);
    EXPECT_EQ(host.events, Events{}) << start;
  }
}

TEST_F(Walk, AFolderThatCannotBeOpenedOrFailsPartWayEndsOnlyItself) {
  for (const char* file : {"a/1.txt", "b/1.txt", "b/2.txt", "b/3.txt", "c.txt"}) Write(file);
  MakeFolder("empty");
  fileSystem.order = std::less<std::string>();
  fileSystem.unreadable.insert(Path("a"));
  fileSystem.failAfter[Path("b")] = 1;
  WalkRoot();
  EXPECT_EQ(host.Shown(), (Events{"a", "b/1.txt", "b", "c.txt", "empty"}));

  for (const std::string& start : {Path("empty"), Path("missing"), Path("a")}) {
    host.events.clear();
    ScanFolder(host, start);
    EXPECT_EQ(host.events, Events{}) << start;
  }
}

TEST_F(Walk, AFailureWhileTreatingOneEntryEndsOnlyThatEntry) {
  Write("a.htm", Infected);
  Write("b.htm", Infected);
  Write("c.txt");
  fileSystem.order = std::less<std::string>();
  host.failReportOf = "a.htm";
  host.failShowOf = "b.htm";
  EXPECT_EQ(WalkRoot(),
            (Events{"show a.htm", "result a.htm cleaned 1 1 0", "show b.htm", "show c.txt"}));
  EXPECT_EQ(ReadFile(Path("b.htm")), Infected);
}

TEST_F(Walk, ADryRunCountsAndReportsButChangesNothing) {
  Write("a.htm", Infected);
  Write("sub/b.php", Infected);
  fileSystem.order = std::less<std::string>();
  host.repair = false;
  EXPECT_EQ(WalkRoot(), (Events{"show a.htm", "result a.htm failed 1 0 0", "show sub/b.php",
                                "result sub/b.php failed 2 0 0", "show sub"}));
  EXPECT_EQ(ReadFile(Path("a.htm")), Infected);
  EXPECT_EQ(ReadFile(Path("sub/b.php")), Infected);
  EXPECT_EQ(testing::NamesIn(root.Path()), (std::set<std::string>{"a.htm", "sub"}));
  EXPECT_FALSE(std::filesystem::exists(fileSystem.backupRoot));
}

TEST_F(Walk, CrossesIntoOtherFileSystemsOnlyWhenAllowedAndNeverIntoPseudoOnes) {
  struct stat proc {};
  if (::stat("/proc/self", &proc) != 0) GTEST_SKIP() << "no /proc";
  Write("disk/a.txt");
  Write("kernel/b.txt");
  Write("here/c.txt");
  fileSystem.order = std::less<std::string>();
  fileSystem.devices[Path("disk")] = ForeignDevice;
  fileSystem.devices[Path("kernel")] = proc.st_dev;

  WalkRoot(StayOnFileSystem::No);
  EXPECT_EQ(host.Shown(), (Events{"disk/a.txt", "disk", "here/c.txt", "here", "kernel"}));
  host.events.clear();
  WalkRoot(StayOnFileSystem::Yes);
  EXPECT_EQ(host.Shown(), (Events{"disk", "here/c.txt", "here", "kernel"}));
  // A walk that starts in a pseudo file system does not begin.
  host.events.clear();
  ScanFolder(host, "/proc/self");
  EXPECT_EQ(host.events, Events{});
}

TEST_F(Walk, ADeepTreeKeepsItsOrderWithFewListingsOpen) {
  constexpr int Depth = 1500;
  std::string folder = root.Path();
  Events expected;
  for (int level = 0; level < Depth; ++level) {
    WriteFile(folder + "/f.txt", "x");
    folder += "/d";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << level;
  }
  // Each level lists d before f.txt: the deepest folder's entry comes first, then each
  // level's f.txt after its d.
  for (int level = Depth; level > 0; --level) {
    std::string relative;
    for (int i = 0; i < level; ++i) relative += (i ? "/d" : "d");
    expected.push_back(relative);
    expected.push_back(relative.substr(0, relative.size() - 1) + "f.txt");
  }
  fileSystem.order = std::less<std::string>();
  WalkRoot();
  EXPECT_EQ(host.Shown(), expected);
  EXPECT_LT(fileSystem.mostOpenListings, 100);
}

TEST_F(Walk, AFolderSwappedForALinkAfterItWasListedIsNotEntered) {
  TempFolder outside;
  WriteFile(outside / "y.htm", Infected);
  Write("sub/x.txt");
  int opened = 0;
  // The root is opened first, sub second: just before that, sub becomes a link.
  fileSystem.Before(testing::Operation::OpenFolder, [&] {
    if (++opened != 2) return;
    std::filesystem::rename(Path("sub"), Path("old"));
    std::filesystem::create_directory_symlink(outside.Path(), Path("sub"));
  });
  WalkRoot();
  EXPECT_EQ(host.Shown(), Events{"sub"});
  EXPECT_EQ(ReadFile(outside / "y.htm"), Infected);
}

// The real backend from here on: what the system itself lists.
class WalkOnPosix : public Walk {
 protected:
  void SetUp() override {
    Walk::SetUp();
    scopedHome.emplace(home.Path());
  }
  std::optional<testing::ScopedHome> scopedHome;
  fs::ScopedFileSystem system{fs::SystemFileSystem()};
};

TEST_F(WalkOnPosix, SymbolicLinksAreNeitherFollowedNorExamined) {
  TempFolder outside;
  WriteFile(outside / "target.htm", Infected);
  Write("a.htm", Infected);
  MakeFolder("sub");
  ASSERT_EQ(::symlink(".", Path("sub/loop").c_str()), 0);
  ASSERT_EQ(::symlink("..", Path("sub/up").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "target.htm").c_str(), Path("link.htm").c_str()), 0);
  ASSERT_EQ(::symlink(outside.Path().c_str(), Path("outside").c_str()), 0);

  WalkRoot();
  std::vector<std::string> shown = host.Shown();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (Events{"a.htm", "sub"}));
  EXPECT_EQ(ReadFile(outside / "target.htm"), Infected);
  EXPECT_EQ(TheScanState().InfectedCount, 1);
}

TEST_F(WalkOnPosix, AFifoNamedLikeAPageIsNeverOpened) {
  ASSERT_EQ(::mkfifo(Path("x.htm").c_str(), 0644), 0);
  Write("a.htm", Infected);
  // Opening the FIFO for reading would wait for a writer forever.
  WalkRoot();
  EXPECT_EQ(host.Shown(), Events{"a.htm"});
}

// Walks the root in a child that has a mount namespace of its own, with site bind-mounted
// on bound; each walk's shown paths come back sorted, one line per walk. Empty when the
// system gives no mount namespace.
std::string WalksWithABindMount(const std::string& site, const std::string& bound,
                                const std::function<std::string()>& walks) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // Unprivileged, a user namespace comes with it. Private: nothing leaks to the system.
    const bool isolated =
        ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
    if (!isolated || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(site.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(1);
    }
    const std::string report = walks();
    const bool written =
        ::write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report : std::string();
}

TEST_F(WalkOnPosix, ADrivesWalkLeavesABindMountOfItsOwnFileSystemToItsOwnWalk) {
  Write("site/a.txt");
  MakeFolder("bound");
  const std::string report = WalksWithABindMount(Path("site"), Path("bound"), [&] {
    std::string lines;
    for (StayOnFileSystem stay : {StayOnFileSystem::Yes, StayOnFileSystem::No}) {
      host.events.clear();
      ScanFolder(host, root.Path(), stay);
      std::vector<std::string> shown = host.Shown();
      std::sort(shown.begin(), shown.end());
      for (const std::string& path : shown) lines += path + " ";
      lines += "\n";
    }
    return lines;
  });
  if (report.empty()) GTEST_SKIP() << "no mount namespace to bind-mount in";
  EXPECT_EQ(report, "bound site site/a.txt \nbound bound/a.txt site site/a.txt \n");
}

// Restores the open-file limit on the way out.
class ScopedOpenFileLimit {
 public:
  explicit ScopedOpenFileLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_NOFILE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = std::min(limit, previous_.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~ScopedOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &previous_); }

 private:
  rlimit previous_{};
};

TEST_F(WalkOnPosix, ATreeDeeperThanTheOpenFileLimitIsWalkedToItsEnd) {
  constexpr int Depth = 1500;
  std::vector<std::string> folders{root.Path()};
  for (int level = 0; level < Depth; ++level) {
    WriteFile(folders.back() + "/f.txt", "x");
    folders.push_back(folders.back() + "/d");
    ASSERT_EQ(::mkdir(folders.back().c_str(), 0755), 0) << level;
  }
  WriteFile(folders.back() + "/bottom.htm", Infected);
  {
    ScopedOpenFileLimit limit(1024);
    WalkRoot();
  }
  const std::vector<std::string> shown = host.Shown();
  ASSERT_EQ(shown.size(), 2u * Depth + 1);
  // Whatever the system's order within a level, a folder's entry comes after its subtree.
  std::map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < shown.size(); ++i) position[shown[i]] = i;
  for (std::size_t level = 1; level < folders.size(); ++level) {
    const std::string folder = folders[level].substr(root.Path().size() + 1);
    ASSERT_TRUE(position.contains(folder)) << level;
    ASSERT_TRUE(position.contains(folder + "/f.txt") || level == folders.size() - 1) << level;
    if (level + 1 < folders.size()) {
      EXPECT_GT(position[folder], position[folder + "/d"]) << level;
    }
  }
  EXPECT_EQ(ReadFile(folders.back() + "/bottom.htm"), "<html></html>");
}

}  // namespace
}  // namespace pagescour
