// The folder walk over small trees: its order, filter, stop, skips and failures, through a
// file system whose listings the test shapes. Built for every system.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "tests/engine/WalkFixture.h"

namespace pagescour {
namespace {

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
    testing::TheTestScan().ResetCounts();
    host.events.clear();
    fileSystem.openedForReading.clear();
    fileSystem.order = c.less;
    EXPECT_EQ(WalkRoot(), c.expected) << c.order;
    EXPECT_EQ(testing::TheTestScan().InfectedCount, 2) << c.order;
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
  ScanFolder(host, root.Path() + fileSystem.Rules().Separator());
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
    testing::TheTestScan().ScanActive = true;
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
  // Each folder that could not be read is told (this file system gives no reason for a); the
  // empty one is no failure.
  ASSERT_EQ(host.notices.size(), 3u);
  EXPECT_EQ(host.notices[0], "SubfolderNotEntered a 0");
  const std::string missing = "FolderNotListed missing ";
  ASSERT_TRUE(host.notices[1].starts_with(missing)) << host.notices[1];
  EXPECT_TRUE(fs::IsNoSuchEntry(std::stoul(host.notices[1].substr(missing.size()))));
  EXPECT_EQ(host.notices[2], "FolderNotListed a 0");
}

// A folder given twice, a folder and one inside it in either order, and the same folder by
// another spelling: in one run every file is treated once, in the order of first coverage.
TEST_F(Walk, FoldersMetAgainInOneRunAreWalkedOnce) {
  const std::string thrice = "one " + Code + " two " + Code + " three " + Code;
  const std::string once = "one  two " + Code + " three " + Code;
  const std::string separator(1, fileSystem.Rules().Separator());
  struct Case {
    std::vector<std::string> folders;  // relative to the root
    Events results;
  } cases[] = {
      {{"ov", "ov/sub", "ov"},
       {"result ov/a.htm cleaned 1 1 0", "result ov/sub/b.js cleaned 2 2 0"}},
      {{"ov/sub", "ov", "ov/sub" + separator},
       {"result ov/sub/b.js cleaned 1 1 0", "result ov/a.htm cleaned 2 2 0"}},
      {{"ov", "ov" + separator + "." + separator + "sub"},
       {"result ov/a.htm cleaned 1 1 0", "result ov/sub/b.js cleaned 2 2 0"}},
  };
  fileSystem.order = std::less<std::string>();
  for (const Case& c : cases) {
    Write("ov/a.htm", Infected);
    Write("ov/sub/b.js", thrice);
    testing::TheTestScan().ResetCounts();
    host.events.clear();
    WalkedFolders run;
    for (const std::string& folder : c.folders) {
      ScanFolder(host, Path(folder), StayOnFileSystem::No, &run);
    }
    Events results;
    for (const std::string& event : host.events) {
      if (event.starts_with("result")) results.push_back(event);
    }
    EXPECT_EQ(results, c.results) << c.folders.front() << " then " << c.folders[1];
    EXPECT_EQ(ReadFile(Path("ov/sub/b.js")), once) << c.folders.front();
  }
  // Walks that belong to no run (the window's) each walk their folder.
  Write("ov/sub/b.js", thrice);
  ScanFolder(host, Path("ov/sub"));
  ScanFolder(host, Path("ov/sub"));
  EXPECT_EQ(ReadFile(Path("ov/sub/b.js")), "one  two  three " + Code);
}

// Whatever could not be read is told, with the system's reason: the scan is incomplete there.
TEST_F(Walk, TellsTheHostOfEachFolderAndPageItCouldNotRead) {
  constexpr fs::ErrorNumber Reason = 5;
  using testing::Operation;
  struct Case {
    Operation operation;
    int call;
    Events notices;
  } cases[] = {
      {Operation::OpenFolder, 1, {"FolderNotListed . 5"}},
      {Operation::OpenDirectory, 1, {"FolderNotListed . 5"}},
      // The second opens the private folder of a.htm's repair, the third the subfolder.
      {Operation::OpenFolder, 3, {"SubfolderNotEntered sub 5"}},
      {Operation::OpenDirectory, 2, {"SubfolderNotEntered sub 5"}},
      {Operation::OpenForReading, 1, {"PageNotRead a.htm 5"}},
      {Operation::Read, 1, {"PageNotRead a.htm 5"}},
  };
  fileSystem.order = std::less<std::string>();
  for (const Case& c : cases) {
    const std::string where =
        std::string(testing::NameOf(c.operation)) + " #" + std::to_string(c.call);
    Write("a.htm", Infected);
    Write("sub/b.htm", Infected);
    Write("sub/c.txt", Infected);
    host.events.clear();
    host.notices.clear();
    fileSystem.ResetCounts();
    fileSystem.FailCall(c.operation, c.call, Reason);
    WalkRoot();
    EXPECT_EQ(host.notices, c.notices) << where;
  }
  fileSystem.FailCall(Operation::OpenForReading, 0);
  // A listing that fails part way.
  host.notices.clear();
  fileSystem.failAfter[Path("sub")] = 1;
  fileSystem.failAfterError = Reason;
  WalkRoot();
  EXPECT_EQ(host.notices, Events{"ListingCut sub 5"});
}

// A name the system listed but cannot spell back is never reached: the folder or page it
// names is told as unscanned; other files with such names are no loss.
TEST_F(Walk, EntriesWhoseNamesCannotBeSpelledAreToldAndPassedOver) {
  Write("a.htm", Infected);
  Write("b.htm", Infected);
  Write("c.txt", Infected);
  Write("sub/d.htm", Infected);
  fileSystem.order = std::less<std::string>();
  for (const char* name : {"a.htm", "c.txt", "sub"}) fileSystem.lostNames.insert(Path(name));
  WalkRoot();
  EXPECT_EQ(host.notices, (Events{"NameUnreachable a.htm 0", "NameUnreachable sub 0"}));
  EXPECT_EQ(host.Shown(), Events{"b.htm"});
  EXPECT_EQ(ReadFile(Path("a.htm")), Infected);
  EXPECT_EQ(ReadFile(Path("sub/d.htm")), Infected);
}

// What is gone, or no page, was never unread: a page removed before its test, a folder that
// vanished before it was entered, a folder whose name looks like a page's.
TEST_F(Walk, WhatVanishedOrIsNoPageIsNotTold) {
  Write("a.htm", Infected);
  Write("gone/x.htm", Infected);
  Write("folder.htm/y.txt");
  fileSystem.order = std::less<std::string>();
  fileSystem.Before(testing::Operation::OpenForReading, [&] {
    std::error_code ignored;
    std::filesystem::remove(Path("a.htm"), ignored);
  });
  // The root is opened first, folder.htm second, gone third.
  fileSystem.Before(testing::Operation::OpenFolder, [&, opened = 0]() mutable {
    if (++opened != 3) return;
    std::error_code ignored;
    std::filesystem::remove_all(Path("gone"), ignored);
  });
  WalkRoot();
  EXPECT_EQ(host.notices, Events{});
  EXPECT_EQ(host.Shown(), (Events{"a.htm", "folder.htm/y.txt", "folder.htm", "gone"}));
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

}  // namespace
}  // namespace pagescour
