// The window's watch: which work the check box makes of a scan, and a real watch through the
// window on the headless backend.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/Fixture.h"
#include "tests/ui/support/InfectedTree.h"
#include "tests/ui/support/ListMenu.h"

namespace pagescour::ui::testing {
namespace {

using pagescour::testing::ReadFile;

// The box turns the two scans into watches and nothing else; it cannot change while work runs
// and starts unchecked in every window.
TEST(WatchChoice, TheBoxMakesWatchesOfTheScansOnly) {
  enum class Start { FullDisk, Folder, CheckOnly };
  struct Case {
    const char* name;
    Start start;
    bool checked;
    ScanKind expected;
  };
  const Case cases[] = {
      {"full disk", Start::FullDisk, false, ScanKind::FullDisk},
      {"folder", Start::Folder, false, ScanKind::ChosenFolder},
      {"full disk watched", Start::FullDisk, true, ScanKind::FullDiskWatch},
      {"folder watched", Start::Folder, true, ScanKind::ChosenFolderWatch},
      {"check only", Start::CheckOnly, true, ScanKind::ChosenFolder},
  };
  TemporaryFolder site;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessWindow window;
    MainWindow& form = *window.form;
    EXPECT_FALSE(form.WatchBox.Checked());
    EXPECT_EQ(form.WatchBox.Caption(), "持续监视");
    form.CodeBox.SetText("code");
    form.WatchBox.SetChecked(c.checked);
    window.Dialogs().AnswerFolder(site.String());
    if (c.start == Start::FullDisk) form.FullDiskButton.Click();
    if (c.start == Start::Folder) form.FolderButton.Click();
    if (c.start == Start::CheckOnly) ChooseMenu(form, "只检查…");
    ASSERT_EQ(window.workers.Kinds(), std::vector<ScanKind>{c.expected});
    EXPECT_FALSE(form.WatchBox.Enabled());
    ASSERT_TRUE(window.EndWorker());
    EXPECT_TRUE(form.WatchBox.Enabled());
    EXPECT_EQ(form.WatchBox.Checked(), c.checked);
    EXPECT_EQ(form.StatusLine.Panel(0).text, "已完成，用时 1.5 秒");
  }
}

// Watches through the window with the real workers and engine.
class RealWatch : public ::testing::Test {
 protected:
  RealWatch() : tree_(2, 1), useTree_(tree_.fileSystem) {
    window_.form->SetWorkerFactory(EngineWorkers());
    window_.form->CodeBox.SetText(InjectedCode);
    window_.form->WatchBox.SetChecked(true);
  }
  ~RealWatch() override {
    // A watch still running would outlive the tree.
    TheScanState().ScanActive = false;
    window_.app.RunUntil([this] { return !window_.form->WorkerPending(); });
  }

  bool WaitFor(const std::function<bool()>& done) { return window_.app.RunUntil(done); }
  bool WaitForStatus(const std::string& text) {
    return WaitFor([&] { return window_.form->StatusLine.Panel(0).text == text; });
  }
  bool WaitForRows(std::size_t rows) {
    return WaitFor([&] { return window_.form->ResultList.Rows().size() == rows; });
  }
  bool WaitForEnd() {
    return WaitFor([this] { return !window_.form->WorkerPending(); });
  }
  // The rows from the given one on, each as "name result" with " red" for a red one.
  std::vector<std::string> RowsFrom(std::size_t first) const {
    std::vector<std::string> shown;
    const std::vector<ListRow>& rows = window_.form->ResultList.Rows();
    for (std::size_t row = first; row < rows.size(); ++row) {
      shown.push_back(rows[row].caption + " " + rows[row].subItems.at(0) +
                      (rows[row].color ? " red" : ""));
    }
    return shown;
  }

  HeadlessWindow window_;
  InfectedTree tree_;
  fs::ScopedFileSystem useTree_;
};

// After its scan the window watches: a page written then is cleaned and gets its row and its
// count; Stop ends the watch as it ends a scan, and a page written after is left alone.
TEST_F(RealWatch, APageWrittenAfterTheScanIsCleanedUntilStopped) {
  MainWindow& form = *window_.form;
  const std::string folder = tree_.folder.String();
  window_.Dialogs().AnswerFolder(folder);
  form.FolderButton.Click();
  ASSERT_TRUE(WaitForStatus("正在监视：" + folder)) << form.StatusLine.Panel(0).text;
  EXPECT_EQ(form.StatusLine.Hint(), "正在监视：" + folder);
  const std::size_t scanned = tree_.infectedPaths.size();
  ASSERT_EQ(form.ResultList.Rows().size(), scanned);
  EXPECT_EQ(form.FolderButton.Caption(), "停止扫描");

  const std::string later = tree_.folder.Write("new/later.htm", "<p>" + std::string(InjectedCode));
  ASSERT_TRUE(WaitForRows(scanned + 1));
  EXPECT_EQ(RowsFrom(scanned), std::vector<std::string>{later + " 清除成功"});
  EXPECT_EQ(ReadFile(later), "<p>");
  EXPECT_EQ(form.StatusLine.Panel(1).text, "感染：4 清除：4 失败：0");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "正在监视：" + folder) << "rows leave it in place";

  form.FolderButton.Click();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(form.StatusLine.Panel(0).text, "已停止，用时 1.5 秒");
  EXPECT_EQ(form.FolderButton.Caption(), "扫描特定路径");
  const std::string afterStop = tree_.folder.Write("after.htm", InjectedCode);
  // Nothing watches now: another scan sees the page, not a leftover watch.
  form.WatchBox.SetChecked(false);
  window_.Dialogs().AnswerFolder(folder);
  form.FolderButton.Click();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(RowsFrom(scanned + 1), std::vector<std::string>{afterStop + " 清除成功"});
}

// Closing the window asks as during a scan; OK ends the watch and closes.
TEST_F(RealWatch, ClosingAsksAndEndsTheWatch) {
  MainWindow& form = *window_.form;
  window_.Dialogs().AnswerFolder(tree_.folder.String());
  form.FolderButton.Click();
  ASSERT_TRUE(WaitForStatus("正在监视：" + tree_.folder.String()));
  window_.Dialogs().AnswerQuestion(Answer::Ok);
  form.Close();
  ASSERT_TRUE(WaitFor([&] { return form.Closed(); }));
  EXPECT_EQ(window_.Dialogs().History().size(), 2u) << "the folder, then the question";
  EXPECT_FALSE(form.WorkerPending());
}

// A watch that ends by itself says why: its folder went away.
TEST_F(RealWatch, AWatchWhoseFolderIsGoneSaysSo) {
  MainWindow& form = *window_.form;
  TemporaryFolder doomed;
  doomed.Write("a.htm", "<p>fine</p>");
  window_.Dialogs().AnswerFolder(doomed.String());
  form.FolderButton.Click();
  ASSERT_TRUE(WaitForStatus("正在监视：" + doomed.String()));
  std::filesystem::remove_all(doomed.Path());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(RowsFrom(0), std::vector<std::string>{doomed.String() + " 停止监视 red"});
  EXPECT_EQ(form.ResultList.Rows()[0].tip, "停止监视：监视的文件夹已被删除或替换");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "监视已结束：没有可监视的文件夹了，用时 1.5 秒");
}

// Every drive is watched under one short name; the hint names the drives.
TEST_F(RealWatch, EveryDriveIsWatchedUnderAShortName) {
  TemporaryFolder second;
  tree_.fileSystem.drives = std::vector<fs::Drive>{{tree_.folder.String(), fs::DriveKind::Fixed},
                                                   {second.String(), fs::DriveKind::Removable}};
  window_.form->FullDiskButton.Click();
  ASSERT_TRUE(WaitForStatus("正在监视：所有磁盘"));
  EXPECT_EQ(window_.form->StatusLine.Hint(),
            "正在监视：" + tree_.folder.String() + "、" + second.String());
  const std::string page = second.Write("page.htm", InjectedCode);
  ASSERT_TRUE(WaitForRows(tree_.infectedPaths.size() + 1));
  EXPECT_EQ(ReadFile(page), "");
}

}  // namespace
}  // namespace pagescour::ui::testing
