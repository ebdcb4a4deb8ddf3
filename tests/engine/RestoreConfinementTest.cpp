// A restore runs as root over a tree the site's users may write: whatever they plant there, or
// in the backup tree when they can reach it, no page outside the folder given is read or
// written, and no file that is not a backup of ours is put back.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "engine/BackupTree.h"
#include "tests/engine/RestoreFixture.h"
#include "tests/support/PosixFixture.h"
#include "tests/support/WalkRecorder.h"

namespace pagescour {
namespace {

using testing::Operation;
using testing::ReadFile;
using testing::WriteFile;

constexpr uid_t Nobody = 65534;

class RestoreConfinement : public RestoreFixture {
 protected:
  void SetUp() override {
    RestoreFixture::SetUp();
    page = site / "sub/index.php";
    WriteFile(page, "<?php $password = 'site'; ?>" + Code);
    ASSERT_TRUE(testing::CleanFile(backingUp, page, {Code}, Occurrences::First));
    outside = elsewhere / "index.php";
    WriteFile(outside, "root's own file");
    ::chmod(outside.c_str(), 0600);
  }

  std::map<std::string, RestoreOutcome> Outcomes(bool dryRun, bool force, bool everything = false) {
    return Run({Code}, Occurrences::First, dryRun, force, everything).Outcomes();
  }

  // The site user's move: the page's folder becomes a link to a folder of root's.
  void SwapFolderForLink() {
    std::filesystem::rename(site / "sub", site / "sub.old");
    std::filesystem::create_directory_symlink(elsewhere.Path(), site / "sub");
  }

  testing::TempFolder elsewhere;
  testing::QuietHost backingUp{true};
  std::string page;
  std::string outside;
};

// Every way to run a restore, and a page made to look like the outside file plus the code, so
// that without --force too the restore would have taken it.
TEST_F(RestoreConfinement, AFolderSwappedForALinkLeadsNowhere) {
  // The page as infected was the outside file and the code: the backup, as the outside file
  // is now, is what a repair of it gives.
  WriteFile(BackupOf(page), "root's own file" + Code);
  SwapFolderForLink();
  struct Case {
    bool dryRun, force, everything;
  };
  for (const Case& c : {Case{true, false, false}, Case{false, false, false},
                        Case{false, true, false}, Case{false, true, true}}) {
    EXPECT_EQ(Outcomes(c.dryRun, c.force, c.everything),
              (std::map<std::string, RestoreOutcome>{{page, RestoreOutcome::Unreachable}}))
        << c.dryRun << c.force << c.everything;
    EXPECT_EQ(ReadFile(outside), "root's own file");
    EXPECT_EQ(testing::ModeOf(outside), 0600u);
    EXPECT_EQ(testing::NamesIn(elsewhere.Path()), std::set<std::string>{"index.php"});
  }
  // Put back where it belongs, the page is restored as usual.
  std::filesystem::remove(site / "sub");
  std::filesystem::rename(site / "sub.old", site / "sub");
  EXPECT_EQ(Outcomes(false, true),
            (std::map<std::string, RestoreOutcome>{{page, RestoreOutcome::Restored}}));
}

// The swap made again and again while restores run: no round ever writes outside.
TEST_F(RestoreConfinement, ASwapRacingTheRestoreNeverWins) {
  std::atomic<bool> racing{true};
  std::thread swapper([&] {
    const std::string sub = site / "sub", link = site / "sub.link";
    std::filesystem::create_directory_symlink(elsewhere.Path(), link);
    while (racing) {
      ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, sub.c_str(), RENAME_EXCHANGE);
      std::this_thread::yield();
      ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, sub.c_str(), RENAME_EXCHANGE);
    }
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int rounds = 0;
  while (std::chrono::steady_clock::now() < end || rounds < 20) {
    Outcomes(false, true);
    ++rounds;
    ASSERT_EQ(ReadFile(outside), "root's own file") << "round " << rounds;
  }
  racing = false;
  swapper.join();
  EXPECT_EQ(testing::NamesIn(elsewhere.Path()), std::set<std::string>{"index.php"});
}

// What a site user could plant in a backup tree they can reach: a hard link to a secret, a
// backup or a folder of their own. None is used; each is told.
TEST_F(RestoreConfinement, OnlyTheUsersOwnBackupsAreUsed) {
  const std::string backup = BackupOf(page);
  const std::string secret = elsewhere / "shadow";
  WriteFile(secret, "root:secret");
  WriteFile(page, "<?php $password = 'site'; ?>");

  std::filesystem::remove(backup);
  std::filesystem::create_hard_link(secret, backup);
  EXPECT_EQ(Outcomes(false, true),
            (std::map<std::string, RestoreOutcome>{{page, RestoreOutcome::BackupRefused}}));
  EXPECT_EQ(ReadFile(page), "<?php $password = 'site'; ?>");

  std::filesystem::remove(backup);
  WriteFile(backup, "planted" + Code);
  ASSERT_EQ(::chown(backup.c_str(), Nobody, Nobody), 0);
  EXPECT_EQ(Outcomes(false, true),
            (std::map<std::string, RestoreOutcome>{{page, RestoreOutcome::BackupRefused}}));

  ASSERT_EQ(::chown(backup.c_str(), ::geteuid(), ::getegid()), 0);
  const std::string folder = std::filesystem::path(backup).parent_path();
  for (const auto& [owner, mode] :
       {std::pair<uid_t, mode_t>{Nobody, 0700}, std::pair<uid_t, mode_t>{::geteuid(), 0770}}) {
    ASSERT_EQ(::chown(folder.c_str(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    const RestoreRecorder recorder = Run({Code}, Occurrences::First, false, true);
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_EQ(recorder.notices, (std::vector<std::pair<ScanEvent, std::string>>{
                                    {ScanEvent::BackupFolderRefused, folder + "/"}}));
  }
  EXPECT_EQ(ReadFile(page), "<?php $password = 'site'; ?>");
}

// A folder of the backup tree that cannot be listed is told: its backups are not put back.
TEST_F(RestoreConfinement, AnUnreadableBackupFolderIsTold) {
  WriteFile(page, "<?php $password = 'site'; ?>");
  testing::FaultyFileSystem faulty;
  faulty.backupRoot = fileSystem.backupRoot;
  // The first listing is of the site's copy in the backup tree, the second of its "sub".
  faulty.FailCall(Operation::OpenDirectory, 2, EIO);
  const std::unique_ptr<CodeMatcher> matcher = MakeMatcher({Code});
  std::atomic<bool> active{true};
  RestoreRecorder recorder;
  RestoreFolder(RestoreRequest{*matcher, Occurrences::First, faulty, active}, recorder,
                site.Path());
  EXPECT_TRUE(recorder.reports.empty());
  EXPECT_EQ(recorder.notices,
            (std::vector<std::pair<ScanEvent, std::string>>{
                {ScanEvent::BackupFolderNotRead,
                 std::filesystem::path(BackupOf(page)).parent_path().string() + "/"}}));
  EXPECT_EQ(ReadFile(page), "<?php $password = 'site'; ?>");
}

// A backup tree as deep as the site, deeper than the open files allowed would reach if each
// level of both trees kept its folder open: the page at the bottom is put back all the same.
TEST_F(RestoreConfinement, ATreeDeeperThanTheOpenFileLimitIsRestoredToItsEnd) {
  std::string folder = site.Path();
  for (int level = 0; level < 600; ++level) {
    folder += "/d";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << level;
  }
  const std::string bottom = folder + "/bottom.htm";
  WriteFile(bottom, "<p>deep</p>" + Code);
  ASSERT_TRUE(testing::CleanFile(backingUp, bottom, {Code}, Occurrences::First));
  RestoreRecorder recorder;
  {
    testing::ScopedOpenFileLimit limit(1024);
    recorder = Run({Code}, Occurrences::First);
  }
  EXPECT_EQ(recorder.notices, (std::vector<std::pair<ScanEvent, std::string>>{}));
  EXPECT_EQ(recorder.Outcomes()[bottom], RestoreOutcome::Restored);
  EXPECT_EQ(ReadFile(bottom), "<p>deep</p>" + Code);
}

// A name that leaves no room for ".rename": its backup goes under a shortened name, and the
// restore finds the page it stands for.
TEST_F(RestoreConfinement, ALongNameIsBackedUpAndRestored) {
  const std::string name = std::string(200, 'a') + "新闻首页" + std::string(33, 'b') + ".html";
  ASSERT_EQ(name.size(), 250u);
  const std::string path = site / name;
  WriteFile(path, "<p>long</p>" + Code);
  ASSERT_TRUE(testing::CleanFile(backingUp, path, {Code}, Occurrences::First));
  const std::string shortened = BackupTree::BackupName(name);
  EXPECT_LE(shortened.size(), 255u);
  EXPECT_TRUE(BackupTree::IsShortenedName(shortened));
  EXPECT_EQ(ReadFile(std::filesystem::path(BackupOf(path)).parent_path() / shortened),
            "<p>long</p>" + Code);
  EXPECT_EQ(Outcomes(false, false)[path], RestoreOutcome::Restored);
  EXPECT_EQ(ReadFile(path), "<p>long</p>" + Code);
}

// The backup root reached through a link in HOME's path: backups are made and found.
TEST_F(RestoreConfinement, AHomeReachedThroughALinkTakesBackups) {
  const std::string linked = elsewhere / "home";
  std::filesystem::create_directory_symlink(home.Path(), linked);
  fileSystem.backupRoot = linked + "/!pagescour/";
  const std::string path = site / "through-link.htm";
  WriteFile(path, Code + "body");
  ASSERT_TRUE(testing::CleanFile(backingUp, path, {Code}, Occurrences::First));
  EXPECT_EQ(ReadFile(home.Path() + "/!pagescour" + path + ".rename"), Code + "body");
  EXPECT_EQ(Outcomes(false, false)[path], RestoreOutcome::Restored);
}

// However HOME is spelled and whichever path leads to it, the scan does not walk the backup tree:
// a page planted there is never shown or touched.
TEST_F(RestoreConfinement, TheScanNeverWalksTheBackupTree) {
  const std::string linked = elsewhere / "home";
  std::filesystem::create_directory_symlink(home.Path(), linked);
  fileSystem.backupRoot = linked + "/!pagescour/";
  const std::string planted = home / "!pagescour/planted.htm";
  WriteFile(planted, Code);
  testing::TheTestScan().ScanActive = true;
  for (const std::string& folder : {home.Path(), home.Path() + "/!pagescour", linked + "/.//"}) {
    testing::WalkRecorder walk(folder);
    testing::ScanFolder(walk, folder);
    for (const std::string& shown : walk.Shown()) {
      EXPECT_EQ(shown.find("planted"), std::string::npos) << folder << ": " << shown;
    }
  }
  testing::TheTestScan().ScanActive = false;
  EXPECT_EQ(ReadFile(planted), Code);
}

}  // namespace
}  // namespace pagescour
