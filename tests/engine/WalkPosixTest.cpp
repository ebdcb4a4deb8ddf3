// The folder walk where only POSIX can shape the tree: other file systems and pseudo ones,
// deep trees, links swapped in, FIFOs, bind mounts, the open-file limit.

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

#include "tests/engine/WalkFixture.h"
#include "tests/support/PosixFixture.h"

namespace pagescour {
namespace {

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
  // A walk that starts in a pseudo file system does not begin, and says so; one that only
  // passes one by is silent.
  EXPECT_EQ(host.notices, Events{});
  host.events.clear();
  ScanFolder(host, "/proc/self");
  EXPECT_EQ(host.events, Events{});
  EXPECT_EQ(host.notices, Events{"PseudoFileSystem /proc/self 0"});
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
  EXPECT_EQ(testing::TheTestScan().InfectedCount, 1);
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

TEST_F(WalkOnPosix, AFolderReachedAgainThroughALinkOrABindMountIsWalkedOnceInARun) {
  Write("site/a.htm", Infected);
  ASSERT_EQ(::symlink("site", Path("link").c_str()), 0);
  WalkedFolders run;
  for (const char* folder : {"link", "site", "link/"}) {
    ScanFolder(host, Path(folder), StayOnFileSystem::No, &run);
  }
  Events results;
  for (const std::string& event : host.events) {
    if (event.starts_with("result")) results.push_back(event);
  }
  EXPECT_EQ(results, Events{"result link/a.htm cleaned 1 1 0"});

  MakeFolder("bound");
  const std::string report = WalksWithABindMount(Path("site"), Path("bound"), [&] {
    WalkedFolders bindRun;
    host.events.clear();
    ScanFolder(host, root.Path(), StayOnFileSystem::No, &bindRun);
    std::vector<std::string> shown = host.Shown();
    std::sort(shown.begin(), shown.end());
    std::string lines;
    for (const std::string& path : shown) lines += path + " ";
    return lines;
  });
  if (report.empty()) GTEST_SKIP() << "no mount namespace to bind-mount in";
  // The bound folder is the site's: its files are examined once, under whichever of the two
  // names the system lists first; the other is examined as an entry only.
  EXPECT_TRUE(report == "bound site site/a.htm " || report == "bound bound/a.htm site ") << report;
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
    testing::ScopedOpenFileLimit limit(1024);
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
