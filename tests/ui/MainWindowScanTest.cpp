// Scans through the window with the real workers and engine, on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/fs/FileSystem.h"
#include "tests/support/Fixture.h"
#include "tests/ui/support/InfectedTree.h"
#include "tests/ui/support/ListMenu.h"
#include "texts/Reasons.h"

namespace pagescour::ui::testing {
namespace {

using pagescour::testing::Operation;
using pagescour::testing::ReadFile;

// Runs whole scans, checks and restores with the engine's own workers on a temporary tree of
// infected pages, then compares the list, the status bar and the files on disk. The fixture
// installs the tree's file system for as long as a test lasts; through it a test can make chosen
// calls fail, move the backup root or set the list of drives. Such faults and the folder answer
// must be in place before the click that starts the work. WaitForIdle then runs the application
// until the worker's end has been handled, and nothing about the result may be read before that.
class RealScan : public ::testing::Test {
 protected:
  RealScan() : tree_(3, 5), useTree_(tree_.fileSystem) {
    window_.form->SetWorkerFactory(EngineWorkers());
    window_.form->CodeBox.SetText(InjectedCode);
  }

  // The caption matters for a full-disk scan, where it changes back from the stop text at the end;
  // during a folder scan it stays the same and the pending worker decides.
  bool WaitForIdle() {
    return window_.app.RunUntil([this] {
      return !window_.form->WorkerPending() && window_.form->FullDiskButton.Caption() == "全盘扫描";
    });
  }

  HeadlessWindow window_;
  InfectedTree tree_;
  // Must be declared after tree_: members are built in this order, and this one takes the tree's
  // file system. It is also destroyed first, while that file system still exists.
  fs::ScopedFileSystem useTree_;
};

TEST_F(RealScan, ChosenFolderRowsCountsAndIdleTexts) {
  // The second page's repair fails: each repair rewinds the page once to copy it.
  tree_.fileSystem.FailCall(Operation::Rewind, 1, 0, "page-0001.htm");
  window_.Dialogs().AnswerFolder(tree_.folder.String());
  window_.form->FolderButton.Click();
  ASSERT_TRUE(WaitForIdle());

  MainWindow& form = *window_.form;
  const auto& rows = form.ResultList.Rows();
  ASSERT_EQ(rows.size(), tree_.infectedPaths.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Compared by index, so the rows have to come in the order of infectedPaths.
    EXPECT_EQ(rows[row].caption, tree_.infectedPaths[row]);
    EXPECT_EQ(rows[row].subItems[0], row == 1 ? "清除失败" : "清除成功") << row;
  }
  // The second page counts as found and as failed: 4 = 3 + 1.
  EXPECT_EQ(form.StatusLine.Panel(1).text, "感染：4 清除：3 失败：1");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "已完成，用时 1.5 秒");
  EXPECT_EQ(form.StatusLine.Hint(), "status:idle");
  EXPECT_EQ(ReadFile(tree_.infectedPaths[0]), "<html></html>\n");
  // A failed repair must leave the injected code in the page, not a half-written file.
  EXPECT_NE(ReadFile(tree_.infectedPaths[1]).find(InjectedCode), std::string::npos);
  EXPECT_TRUE(form.FolderButton.Enabled());
  EXPECT_TRUE(form.FullDiskButton.Enabled());
}

// What the scan could not do has its row, and every row that tells of a failure gives the
// engine's reason as its tooltip: a repair that failed, a backup that could not be made, a
// folder that could not be entered.
TEST_F(RealScan, WhatTheScanCouldNotDoIsShownWithItsReason) {
  // The fourth infected page lies in this folder, so it gets no row of its own; the folder's row
  // takes its place.
  tree_.fileSystem.FailCall(Operation::OpenFolder, 1, EACCES, "zz-sub");
  // Another program holds the page open for writing: its repair is refused.
  std::ofstream writer(tree_.infectedPaths[1], std::ios::app);
  // A file where the backup tree should be: no backup can be made.
  tree_.fileSystem.backupRoot = tree_.infectedPaths[2] + "/backups/";
  window_.form->BackupBox.SetChecked(true);
  window_.Dialogs().AnswerFolder(tree_.folder.String());
  // The writer opened above lives to the end of the test, so the repair of page 1 meets it. Append
  // mode kept it from emptying the page.
  window_.form->FolderButton.Click();
  ASSERT_TRUE(WaitForIdle());

  // Each row is flattened to one string, so a single comparison covers text, colour, tooltip and
  // order, and a mismatch prints the whole list.
  std::vector<std::string> seen;
  for (const ListRow& row : window_.form->ResultList.Rows()) {
    // The folder part changes from run to run, so just the name is compared.
    const std::string name = row.caption.substr(row.caption.find_last_of('/') + 1);
    seen.push_back(name + " " + row.subItems.at(0) + (row.color ? " red" : "") + " | " + row.tip);
  }
  // The backup root runs through a page, which is a regular file, so making folders below it fails
  // with ENOTDIR.
  const std::string notBackedUp =
      "无法备份（照常清除）：" + pagescour::texts::SystemReason(ENOTDIR);
  // A page's result comes first and its missing backup follows, without red. The backup's failure
  // does not hold up the repair: pages 0 and 2 are still repaired.
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "page-0000.htm 清除成功 | ",
                "page-0000.htm 未备份 | " + notBackedUp,
                "page-0001.htm 清除失败 red | 清除失败：网页正被其他程序打开写入",
                "page-0001.htm 未备份 | " + notBackedUp,
                "page-0002.htm 清除成功 | ",
                "page-0002.htm 未备份 | " + notBackedUp,
                "zz-sub 无法读取 red | 无法进入子文件夹：" + pagescour::texts::SystemReason(EACCES),
            }));
}

TEST_F(RealScan, BackupFollowsTheCheckBox) {
  window_.form->BackupBox.SetChecked(true);
  window_.Dialogs().AnswerFolder(tree_.folder.String());
  window_.form->FolderButton.Click();
  ASSERT_TRUE(WaitForIdle());
  // The page's full path is hung below the backup root: root /b and page /t/p.htm give
  // /b/t/p.htm.rename.
  const std::string backup =
      tree_.backups.String() + tree_.infectedPaths[0] + ".rename";  // the path's own "/"
  // The copy must date from before the repair, so it still holds the code.
  EXPECT_NE(ReadFile(backup).find(InjectedCode), std::string::npos) << backup;
}

TEST_F(RealScan, CheckOnlyListsTheInfectedPagesAndChangesNothing) {
  std::vector<std::string> before;
  for (const std::string& page : tree_.infectedPaths) before.push_back(ReadFile(page));
  // Ticked on purpose: a check that changes nothing must not make backups either.
  window_.form->BackupBox.SetChecked(true);
  window_.Dialogs().AnswerFolder(tree_.folder.String());
  ChooseMenu(*window_.form, "只检查…");
  // Looked at before waiting, as the caption goes back once the work ends.
  EXPECT_EQ(window_.form->FolderButton.Caption(), "停止扫描") << "stopped as a scan is";
  ASSERT_TRUE(WaitForIdle());

  const auto& rows = window_.form->ResultList.Rows();
  ASSERT_EQ(rows.size(), tree_.infectedPaths.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    EXPECT_EQ(rows[row].caption, tree_.infectedPaths[row]);
    EXPECT_EQ(rows[row].subItems[0], "感染");
    EXPECT_EQ(ReadFile(tree_.infectedPaths[row]), before[row]) << "unchanged";
  }
  EXPECT_EQ(window_.form->StatusLine.Panel(1).text, "感染：4 清除：0 失败：0");
  EXPECT_EQ(window_.form->StatusLine.Panel(0).text, "已完成，用时 1.5 秒") << "no backups";
  // The leading slash is cut off because joining a path with an absolute one would drop the backup
  // root.
  EXPECT_FALSE(std::filesystem::exists(tree_.backups.Path() / tree_.folder.String().substr(1)));
}

// A scan with backups says where they went and opens that folder on a click; the restore from
// the menu puts every page back, its rows appended below the scan's.
TEST_F(RealScan, BackupsAreShownAndTheRestorePutsThePagesBack) {
  std::vector<std::string> before;
  for (const std::string& page : tree_.infectedPaths) before.push_back(ReadFile(page));
  MainWindow& form = *window_.form;
  form.BackupBox.SetChecked(true);
  window_.Dialogs().AnswerFolder(tree_.folder.String());
  form.FolderButton.Click();
  ASSERT_TRUE(WaitForIdle());
  // Shows that the scan did change the page; otherwise the comparison after the restore would
  // prove nothing.
  ASSERT_EQ(ReadFile(tree_.infectedPaths[0]), "<html></html>\n");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "已完成，用时 1.5 秒；备份在 " + tree_.backups.String());
  EXPECT_EQ(form.StatusLine.Hint(), "单击打开备份文件夹：" + tree_.backups.String());
  form.StatusLine.PanelClicked(0);
  EXPECT_EQ(window_.app.OpenedFolders(), std::vector<std::string>{tree_.backups.String()});

  // The restore asks for its own folder, so it needs a second answer.
  window_.Dialogs().AnswerFolder(tree_.folder.String());
  ChooseMenu(form, "恢复备份…");
  ASSERT_TRUE(WaitForIdle());
  const auto& rows = form.ResultList.Rows();
  const std::size_t pages = tree_.infectedPaths.size();
  // The restore keeps the scan's rows: 0 to 3 are from the scan and 4 to 7 from the restore.
  ASSERT_EQ(rows.size(), 2 * pages);
  std::vector<std::string> restored;
  for (std::size_t row = pages; row < rows.size(); ++row) {
    EXPECT_EQ(rows[row].subItems[0], "恢复成功") << rows[row].caption << " " << rows[row].tip;
    restored.push_back(rows[row].caption);
  }
  // The order in which pages are restored is left open, so the paths are sorted before comparing.
  std::sort(restored.begin(), restored.end());
  EXPECT_EQ(restored, tree_.infectedPaths);
  for (std::size_t page = 0; page < pages; ++page) {
    EXPECT_EQ(ReadFile(tree_.infectedPaths[page]), before[page]);
  }
  EXPECT_EQ(form.StatusLine.Panel(1).text, "恢复：4 失败：0");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "已完成，用时 1.5 秒") << "a restore makes no backups";
  form.StatusLine.PanelClicked(0);
  // The one opening is from the click after the scan; this click must not add another.
  EXPECT_EQ(window_.app.OpenedFolders().size(), 1u) << "the status names no folder now";
}

TEST_F(RealScan, FullDiskWalksTheScannedKindsOnly) {
  TemporaryFolder cdrom;
  const std::string skipped = cdrom.Write("disc.htm", InjectedCode);
  // No folder answer is scripted, since a full-disk scan takes its folders from this list. Of the
  // two drives only the fixed one may be walked.
  tree_.fileSystem.drives = std::vector<fs::Drive>{{cdrom.String(), fs::DriveKind::CdRom},
                                                   {tree_.folder.String(), fs::DriveKind::Fixed}};
  window_.form->FullDiskButton.Click();
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(window_.form->ResultList.Rows().size(), tree_.infectedPaths.size());
  // The page on the CD drive carries the code too, so finding it unchanged shows that the drive
  // was passed over.
  EXPECT_EQ(ReadFile(skipped), InjectedCode);
  EXPECT_EQ(window_.form->StatusLine.Panel(1).text, "感染：4 清除：4 失败：0");
}

}  // namespace
}  // namespace pagescour::ui::testing
