// Odd and hostile trees through the real backend: binary pages, the longest names, a tree
// deeper than the path limit, names no locale can show, folders the scanner may not read, and
// pages that vanish mid-scan. Each gets a defined outcome; nothing outside the chosen folder
// is touched.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "engine/Walk.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/PosixFixture.h"
#include "tests/support/Scan.h"
#include "tests/support/TestScan.h"
#include "tests/support/WalkRecorder.h"

namespace pagescour {
namespace {

using testing::ReadFile;
using testing::ScanFolder;
using testing::TempFolder;
using testing::WalkRecorder;
using testing::WriteFile;
using Events = std::vector<std::string>;

const std::string Code = "<script src=http://bad.example/x.js></script>";
const std::string Infected = "<html>" + Code + "<body></body></html>";
const std::string Cleaned = "<html><body></body></html>";

// Each case on one thread and on as many as the machine has cores (0).
class HostileTree : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    testing::TheTestScan().ScanThreads = GetParam();
    testing::TheTestScan().CodeToRemove = Code;
    testing::TheTestScan().ResetCounts();
    testing::TheTestScan().ScanActive = true;
    // A page beside the chosen folder: no walk of it may touch it.
    WriteFile(outside / "x.htm", Infected);
  }
  void TearDown() override {
    EXPECT_EQ(ReadFile(outside / "x.htm"), Infected);
    testing::TheTestScan().CodeToRemove.clear();
    testing::TheTestScan().ScanActive = false;
    testing::TheTestScan().ScanThreads = 0;
  }
  std::string Path(const std::string& relative) const { return root / relative; }

  TempFolder root, outside, home;
  testing::ScopedHome scopedHome{home.Path()};
  WalkRecorder host{root.Path()};
};

TEST_P(HostileTree, BinaryPagesAndNulBytesAreSearchedByteForByte) {
  std::mt19937 random(7);
  std::string noise(64 << 10, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  // The noise holds no copy of the code (its first byte alone rarely repeats it whole).
  ASSERT_EQ(noise.find(Code), std::string::npos);
  const struct {
    const char* name;
    std::string before, after;  // after empty: untouched and not reported
  } pages[] = {
      {"binary.htm", noise.substr(0, 1000) + Code + noise.substr(1000),
       noise.substr(0, 1000) + noise.substr(1000)},
      {"nul.php", std::string("\0\0\0", 3) + Code + std::string("\0tail", 5),
       std::string("\0\0\0\0tail", 8)},
      {"noise.js", noise, ""},
      {"split.asp", Code.substr(0, 10) + '\0' + Code.substr(10), ""},
  };
  for (const auto& page : pages) WriteFile(Path(page.name), page.before);
  host.backup = true;
  ScanFolder(host, root.Path());
  for (const auto& page : pages) {
    const bool infected = !page.after.empty();
    EXPECT_EQ(ReadFile(Path(page.name)), infected ? page.after : page.before) << page.name;
    if (infected) {
      EXPECT_EQ(ReadFile(home / ("!pagescour" + Path(page.name) + ".rename")), page.before);
    }
  }
  EXPECT_EQ(testing::TheTestScan().CleanedCount, 2);
  EXPECT_EQ(testing::TheTestScan().InfectedCount, 2);
}

TEST_P(HostileTree, NamesOfAnyBytesAndOfTheLongestLengthAreTreated) {
  const std::string longest = std::string(NAME_MAX - 4, 'n') + ".htm";
  const std::vector<std::string> names = {"\xff\xfe.htm",
                                          "new\nline.htm",
                                          "tab\tbed.php",
                                          "\x1b[2J.js",
                                          "\x80"
                                          "folder/a.htm",
                                          longest,
                                          std::string(NAME_MAX, 'd') + "/b.htm"};
  for (const std::string& name : names) WriteFile(Path(name), Infected);
  host.backup = true;
  ScanFolder(host, root.Path());
  for (const std::string& name : names) {
    EXPECT_EQ(ReadFile(Path(name)), Cleaned) << name;
    // The backup copy of the longest name would need a name longer than any the system
    // allows: the page is repaired without one, as when any backup cannot be made.
    const std::string backup = home / ("!pagescour" + Path(name) + ".rename");
    struct stat status {};
    EXPECT_EQ(::lstat(backup.c_str(), &status) == 0, name != longest) << name;
    if (name != longest) {
      EXPECT_EQ(ReadFile(backup), Infected) << name;
    }
  }
  EXPECT_EQ(testing::TheTestScan().FailedCount, 0);
  EXPECT_EQ(testing::TheTestScan().CleanedCount, static_cast<int>(names.size()));
}

// The folder at depth below a start folder, made on the way when asked: by descriptors, as
// the paths soon pass the system's limit. -1 when it cannot be reached.
int FolderAt(const std::string& start, const std::vector<std::string>& names, bool make) {
  int fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& name : names) {
    if (make) ::mkdirat(fd, name.c_str(), 0755);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    if (fd < 0) break;
  }
  return fd;
}

std::string ReadAt(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
  std::string content;
  char buffer[4096];
  for (ssize_t count; fd >= 0 && (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
    content.append(buffer, static_cast<std::size_t>(count));
  }
  if (fd >= 0) ::close(fd);
  return content;
}

// Names that together lie far more than the system's path limit below the chosen folder.
std::vector<std::string> DeepNames(int levels, std::size_t nameLength) {
  std::vector<std::string> names;
  for (int level = 1; level <= levels; ++level) {
    std::string name = std::to_string(level) + "-";
    name.resize(nameLength, static_cast<char>('a' + level % 26));
    names.push_back(name);
  }
  return names;
}

TEST_P(HostileTree, PagesDeeperThanThePathLimitAreTreated) {
  // Each level is reached from the one above it, so no path below the chosen folder is ever
  // resolved whole. A page in every level of a tree of few long names, and one at the bottom
  // of a tree of many short ones.
  const struct {
    const char* shape;
    std::vector<std::string> names;
    bool pageInEveryLevel;
  } trees[] = {
      {"22 levels of 200 bytes", DeepNames(22, 200), true},
      {"300 levels, 5,100 bytes", DeepNames(300, 16), false},
  };
  for (const auto& tree : trees) {
    std::size_t below = 0;
    for (const std::string& name : tree.names) below += name.size() + 1;
    ASSERT_GT(below + 5, std::size_t{PATH_MAX}) << tree.shape;
    std::vector<std::string> path;
    for (const std::string& name : tree.names) {
      path.push_back(name);
      const int folder = FolderAt(root.Path(), path, true);
      ASSERT_GE(folder, 0) << tree.shape;
      if (tree.pageInEveryLevel || path.size() == tree.names.size()) {
        const int page = ::openat(folder, "x.htm", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_EQ(::write(page, Infected.data(), Infected.size()), ssize_t(Infected.size()));
        ::close(page);
      }
      ::close(folder);
    }
    testing::TheTestScan().ResetCounts();
    host.events.clear();
    host.backup = true;
    ScanFolder(host, root.Path());

    // A backup whose path would pass the limit is not made, which never stops a repair.
    const int pages = tree.pageInEveryLevel ? static_cast<int>(tree.names.size()) : 1;
    EXPECT_EQ(testing::TheTestScan().InfectedCount, pages) << tree.shape;
    EXPECT_EQ(testing::TheTestScan().CleanedCount, pages) << tree.shape;
    path.clear();
    for (const std::string& name : tree.names) {
      path.push_back(name);
      const int folder = FolderAt(root.Path(), path, false);
      ASSERT_GE(folder, 0) << tree.shape;
      if (tree.pageInEveryLevel || path.size() == tree.names.size()) {
        EXPECT_EQ(ReadAt(folder, "x.htm"), Cleaned) << tree.shape << " level " << path.size();
      }
      EXPECT_NE(::faccessat(folder, "temp.vir", F_OK, AT_SYMLINK_NOFOLLOW), 0)
          << tree.shape << " level " << path.size();
      ::close(folder);
    }
    // GNU rm goes by descriptors; the fixture's own removal would stop at the path limit.
    EXPECT_EQ(std::system(("rm -rf '" + root.Path() + "/" + tree.names.front() + "'").c_str()), 0);
  }
}

TEST_P(HostileTree, FoldersTheScannerMayNotReadOrEnterAreLeftAlone) {
  constexpr uid_t Nobody = 65534;
  WriteFile(Path("ok/a.htm"), Infected);
  WriteFile(Path("noread/b.htm"), Infected);
  WriteFile(Path("noexec/c.htm"), Infected);
  ::chmod(root.Path().c_str(), 0755);
  ::chown(Path("ok").c_str(), Nobody, Nobody);
  ::chown(Path("ok/a.htm").c_str(), Nobody, Nobody);
  ::chmod(Path("noread").c_str(), 0311);
  ::chmod(Path("noexec").c_str(), 0644);
  // Root passes every permission: the walk runs in a child that has dropped its privileges.
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(2);
    ScanFolder(host, root.Path());
    std::vector<std::string> shown = host.Shown();
    std::sort(shown.begin(), shown.end());
    std::string report;
    for (const std::string& event : shown) report += event + "|";
    for (const std::string& event : host.events) {
      if (event.starts_with("result")) report += event + "|";
    }
    std::vector<std::string> notices = host.notices;
    std::sort(notices.begin(), notices.end());
    for (const std::string& notice : notices) report += notice + "|";
    ::_exit(::write(channel[1], report.data(), report.size()) == ssize_t(report.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  const std::string report = ReadFile("/proc/self/fd/" + std::to_string(channel[0]));
  ::close(channel[0]);
  int status = -1;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop privileges";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The unreadable folder is examined as an entry only; the one that cannot be entered is
  // listed, but none of its pages can be opened. Both are told, with the system's reason.
  EXPECT_EQ(report,
            "noexec|noexec/c.htm|noread|ok|ok/a.htm|result ok/a.htm cleaned 1 1 0|"
            "PageNotRead noexec/c.htm " +
                std::to_string(EACCES) + "|SubfolderNotEntered noread " + std::to_string(EACCES) +
                "|");
  EXPECT_EQ(ReadFile(Path("ok/a.htm")), Cleaned);
  ::chmod(Path("noexec").c_str(), 0755);
  EXPECT_EQ(ReadFile(Path("noread/b.htm")), Infected);
  EXPECT_EQ(ReadFile(Path("noexec/c.htm")), Infected);
}

TEST_P(HostileTree, APageThatVanishesOrBecomesALinkMidScanIsNotTreated) {
  // Acts just before the infection test's open of a page (the first) or the repair's (the
  // second), which may come on different threads.
  struct Acting : testing::FaultyFileSystem {
    std::function<void(const std::string&)> beforeOpen;
    fs::Opened<fs::ReadableFile> OpenForReadingIn(fs::Folder& folder,
                                                  const std::string& name) override {
      beforeOpen(folder.Path() + name);
      return FaultyFileSystem::OpenForReadingIn(folder, name);
    }
  } fileSystem;
  fs::ScopedFileSystem scope(fileSystem);
  std::mutex mutex;
  std::map<std::string, int> opens;
  const std::map<std::pair<std::string, int>, std::function<void(const std::string&)>> acts = {
      {{"gone.htm", 1}, [](const std::string& path) { std::filesystem::remove(path); }},
      {{"late.htm", 2}, [](const std::string& path) { std::filesystem::remove(path); }},
      {{"swapped.htm", 2},
       [this](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_symlink(outside / "x.htm", path);
       }},
  };
  for (const char* name : {"gone.htm", "late.htm", "swapped.htm", "kept.htm"}) {
    WriteFile(Path(name), Infected);
  }
  fileSystem.beforeOpen = [&](const std::string& path) {
    std::lock_guard lock(mutex);
    for (const auto& [key, act] : acts) {
      if (path == Path(key.first) && ++opens[key.first] == key.second) act(path);
    }
  };
  ScanFolder(host, root.Path());

  std::vector<std::string> results;
  for (const std::string& event : host.events) {
    if (event.starts_with("result"))
      results.push_back(event.substr(7, event.find(' ', 7) - 7) +
                        event.substr(event.find(' ', 7), 8));
  }
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (Events{"kept.htm cleaned", "late.htm failed ", "swapped.htm failed "}));
  EXPECT_EQ(ReadFile(Path("kept.htm")), Cleaned);
  EXPECT_EQ(testing::NamesIn(root.Path()), (std::set<std::string>{"kept.htm", "swapped.htm"}));
}

// Someone who may write in the tree renames a folder the walk is inside and leaves a link to
// a look-alike folder elsewhere in its place, just before a page in it is read or repaired.
// The walk goes on in the folder it holds open, wherever that went, and nothing is reached
// through the link.
TEST_P(HostileTree, AFolderSwappedForALinkAboveTheWalkLeadsNowhereOutside) {
  enum class Moment { BeforeTheRead, BeforeTheRepair };
  const std::vector<std::string> pages = {"b/x.htm", "b/c/y.htm", "z.htm"};
  for (const Moment moment : {Moment::BeforeTheRead, Moment::BeforeTheRepair}) {
    const bool beforeRepair = moment == Moment::BeforeTheRepair;
    SCOPED_TRACE(beforeRepair ? "before the repair" : "before the read");
    TempFolder tree, lookAlike;
    for (const std::string& page : pages) {
      WriteFile(tree / ("a/" + page), Infected);
      WriteFile(lookAlike / page, Infected);
    }
    struct Swapper : WalkRecorder {
      using WalkRecorder::WalkRecorder;
      std::function<void()> swap;
      void ShowScanning(const std::string& path) override {
        WalkRecorder::ShowScanning(path);
        if (!beforeRepair && path.find("/a/") != std::string::npos) Swap();
      }
      bool BackupWanted() override {
        if (beforeRepair) Swap();
        return true;
      }
      void Swap() {
        if (auto once = std::exchange(swap, nullptr)) once();
      }
      bool beforeRepair = false;
    } swapper(tree.Path());
    swapper.beforeRepair = beforeRepair;
    swapper.swap = [&] {
      std::filesystem::rename(tree / "a", tree / "a.moved");
      std::filesystem::create_directory_symlink(lookAlike.Path(), tree / "a");
    };
    testing::TheTestScan().ResetCounts();
    ScanFolder(swapper, tree.Path());

    ASSERT_EQ(swapper.swap, nullptr) << "the swap never happened";
    // Every page of the moved folder is treated as if it had stayed.
    EXPECT_EQ(testing::TheTestScan().InfectedCount, 3);
    EXPECT_EQ(testing::TheTestScan().CleanedCount, 3);
    std::set<std::string> lookAlikeFiles;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(lookAlike.Path())) {
      if (!entry.is_regular_file()) continue;
      lookAlikeFiles.insert(entry.path().lexically_relative(lookAlike.Path()).string());
      EXPECT_EQ(ReadFile(entry.path().string()), Infected) << entry.path();
    }
    EXPECT_EQ(lookAlikeFiles, std::set<std::string>(pages.begin(), pages.end()));
    for (const std::string& page : pages) {
      EXPECT_EQ(ReadFile(tree / ("a.moved/" + page)), Cleaned) << page;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, HostileTree, ::testing::Values(std::size_t{1}, std::size_t{0}),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return info.param == 1 ? std::string("OneThread")
                                                  : std::string("MachineThreads");
                         });

}  // namespace
}  // namespace pagescour
