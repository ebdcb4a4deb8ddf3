// The result list's menu and the status bar's clicks on the headless backend: the last status
// with its time, finding red rows, the backup choice kept between runs, copy and export.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/Fixture.h"
#include "tests/ui/support/HeadlessWindow.h"
#include "tests/ui/support/ListMenu.h"
#include "ui/WindowTexts.h"

namespace pagescour::ui::testing {
namespace {

using pagescour::testing::ReadFile;

// Checks what surrounds a scan: the wording of durations, clicks on the status bar, the remembered
// backup choice, and the list's copy and export. Rows come either from a scripted worker, whose
// reports are set before the click that starts it, or straight from the ListCommands fixture. Menu
// commands are chosen by their label, and any file dialog they open needs its answer scripted
// first. The settings tests share one map between successive windows, which stands in for storage
// that outlives a run.
TEST(StatusDuration, TenthsBelowAMinuteThenMinutesAndHours) {
  // The pairs sit on the edges. 3249 and 3250 ms show rounding to the nearest tenth with halves
  // going up; 59950 ms would round to 60.0 seconds, so it moves to the minute form. 3723400 ms is
  // 3600 + 120 + 3 seconds with the rest dropped, and a negative time shows as zero.
  const std::pair<long long, const char*> cases[] = {
      {0, "0.0 秒"},
      {3249, "3.2 秒"},
      {3250, "3.3 秒"},
      {59949, "59.9 秒"},
      {59950, "1 分 0 秒"},
      {125000, "2 分 5 秒"},
      {3723400, "1 小时 2 分 3 秒"},
      {-5, "0.0 秒"},
  };
  for (const auto& [milliseconds, shown] : cases) {
    EXPECT_EQ(texts::Duration(std::chrono::milliseconds(milliseconds)), shown) << milliseconds;
  }
}

TEST(StatusLineClick, FailureCountSelectsTheNextRedRowWrappingRound) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  form.CodeBox.SetText("code");
  // Set before the click, because the click makes the worker that will report these. The pages
  // marked false become the red rows, here 1 and 3.
  window.workers.ReportNext({{"/s/a", true}, {"/s/b", false}, {"/s/c", true}, {"/s/d", false}});
  form.FullDiskButton.Click();
  ASSERT_TRUE(window.EndWorker());

  using Rows = std::vector<std::size_t>;
  form.StatusLine.PanelClicked(1);
  // The braces make a list holding the row number 1, not a list of one element set to zero.
  EXPECT_EQ(form.ResultList.SelectedRows(), Rows{1});
  form.StatusLine.PanelClicked(1);
  EXPECT_EQ(form.ResultList.SelectedRows(), Rows{3});
  form.StatusLine.PanelClicked(1);
  EXPECT_EQ(form.ResultList.SelectedRows(), Rows{1}) << "wraps round to the first red row";
  form.ResultList.SelectRows({2});
  form.StatusLine.PanelClicked(1);
  EXPECT_EQ(form.ResultList.SelectedRows(), Rows{3}) << "goes on from the user's selection";
  form.StatusLine.PanelClicked(0);
  EXPECT_EQ(form.ResultList.SelectedRows(), Rows{3}) << "the other panel does not jump";
  // Panel 0 opens the backup folder after a scan that made backups; after this one the click must
  // open nothing.
  EXPECT_TRUE(window.app.OpenedFolders().empty()) << "no backups were made";
}

// The only row is a success, so the search must end without selecting it.
TEST(StatusLineClick, NoRedRowSelectsNothing) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  form.CodeBox.SetText("code");
  window.workers.ReportNext({{"/s/a", true}});
  form.FullDiskButton.Click();
  ASSERT_TRUE(window.EndWorker());
  form.StatusLine.PanelClicked(1);
  EXPECT_TRUE(form.ResultList.SelectedRows().empty());
}

// A store over a map that outlives each window, as the user's settings file outlives a run.
class SharedSettings final : public SettingsStore {
 public:
  // Keeps a reference, so the map has to outlive every window that uses the store.
  explicit SharedSettings(std::map<std::string, bool>& flags) : flags_(flags) {}
  std::optional<bool> ReadFlag(const std::string& name) override {
    const auto found = flags_.find(name);
    // A flag never written comes back empty, which differs from a stored false.
    return found == flags_.end() ? std::nullopt : std::optional<bool>(found->second);
  }
  void WriteFlag(const std::string& name, bool value) override { flags_[name] = value; }

 private:
  std::map<std::string, bool>& flags_;
};

// Each window is gone before the next is made, so the choice can pass between them through the map
// alone.
TEST(BackupChoice, IsRememberedBetweenRuns) {
  std::map<std::string, bool> stored;
  {
    HeadlessWindow first(std::make_unique<SharedSettings>(stored));
    EXPECT_FALSE(first.form->BackupBox.Checked()) << "nothing stored yet";
    first.form->BackupBox.SetChecked(true);
    // Ticked so that the second window can show that this choice, unlike the backup one, does not
    // come back.
    first.form->WatchBox.SetChecked(true);
  }
  {
    HeadlessWindow second(std::make_unique<SharedSettings>(stored));
    EXPECT_TRUE(second.form->BackupBox.Checked());
    EXPECT_FALSE(second.form->WatchBox.Checked()) << "a watch never starts by itself";
    EXPECT_TRUE(second.form->BackupWanted());
    // Unticking has to be stored as well, or the third window would still read true.
    second.form->BackupBox.SetChecked(false);
  }
  HeadlessWindow third(std::make_unique<SharedSettings>(stored));
  EXPECT_FALSE(third.form->BackupBox.Checked());
  EXPECT_FALSE(third.form->BackupWanted());
}

// Rows whose texts need care: a reason of two lines, a comma, quotes, a tab escaped in a name.
class ListCommands : public ::testing::Test {
 protected:
  // Row 0 has neither colour nor reason, which gives the exports an empty last column. In row 2
  // the name holds a backslash and a t, two characters that must pass through unchanged.
  ListCommands() {
    MainWindow& form = *window_.form;
    form.ResultList.AppendRow({"/s/a.htm", {"清除成功"}});
    form.ResultList.AppendRow({"/s/b,\"x\".htm", {"清除失败"}, Red, "清除失败：拒绝访问\n另一行"});
    form.ResultList.AppendRow({"/s/c\\td.htm", {"无法读取"}, Red, "无法进入子文件夹：权限不够"});
  }
  HeadlessWindow window_;
  TemporaryFolder folder_;
};

TEST_F(ListCommands, CopyPutsTheSelectedRowsAsTabSeparatedLines) {
  MainWindow& form = *window_.form;
  // Selected in the order 2, 1, yet the copy is expected in list order.
  form.ResultList.SelectRows({2, 1});
  ChooseMenu(form, "复制");
  // The line break within a reason becomes "; ", so that a row stays on one line.
  EXPECT_EQ(window_.app.Clipboard(),
            "/s/b,\"x\".htm\t清除失败\t清除失败：拒绝访问; 另一行\n"
            "/s/c\\td.htm\t无法读取\t无法进入子文件夹：权限不够\n");
}

TEST_F(ListCommands, ExportWritesCsvWithABomOrPlainTextByTheExtension) {
  MainWindow& form = *window_.form;
  // The capital letters check that the extension is matched whatever its case.
  const std::string csv = folder_.String() + "/rows.CSV";
  const std::string text = folder_.String() + "/rows.txt";
  window_.Dialogs().AnswerSaveFile(csv);
  ChooseMenu(form, "导出…");
  window_.Dialogs().AnswerSaveFile(text);
  ChooseMenu(form, "导出…");

  // A field with a comma, quote or line break is put in quotes and its own quotes are doubled, so
  // b,"x".htm becomes "b,""x"".htm". The break inside the reason stays, while rows end in CR LF.
  EXPECT_EQ(ReadFile(csv),
            "\xEF\xBB\xBF路径,处理结果,原因\r\n"
            "/s/a.htm,清除成功,\r\n"
            "\"/s/b,\"\"x\"\".htm\",清除失败,\"清除失败：拒绝访问\n另一行\"\r\n"
            "/s/c\\td.htm,无法读取,无法进入子文件夹：权限不够\r\n");
  EXPECT_EQ(ReadFile(text),
            "/s/a.htm\t清除成功\t\n"
            "/s/b,\"x\".htm\t清除失败\t清除失败：拒绝访问; 另一行\n"
            "/s/c\\td.htm\t无法读取\t无法进入子文件夹：权限不够\n");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "已导出到 " + text);
  ASSERT_EQ(window_.Dialogs().History().size(), 2u);
  EXPECT_EQ(window_.Dialogs().History()[0].caption, "pagescour-结果.csv");
}

TEST_F(ListCommands, ExportThatCannotWriteSaysSo) {
  // The parent folder does not exist, so the file cannot be opened for writing.
  const std::string nowhere = folder_.String() + "/no-such-folder/rows.csv";
  window_.Dialogs().AnswerSaveFile(nowhere);
  ChooseMenu(*window_.form, "导出…");
  EXPECT_EQ(window_.form->StatusLine.Panel(0).text, "无法写入 " + nowhere);
}

// The scripted worker runs until EndWorker, so both commands meet a busy window: one beep each,
// and no dialog answer is scripted because none may be asked for.
TEST_F(ListCommands, MenuWorkIsRefusedWhileAWorkerRuns) {
  MainWindow& form = *window_.form;
  form.CodeBox.SetText("code");
  form.FullDiskButton.Click();
  ChooseMenu(form, "只检查…");
  ChooseMenu(form, "恢复备份…");
  EXPECT_EQ(window_.app.Beeps(), 2u);
  EXPECT_EQ(window_.workers.Made(), 1u);
  EXPECT_EQ(window_.Dialogs().Unexpected(), 0u) << "no folder dialog opened";
  ASSERT_TRUE(window_.EndWorker());
}

}  // namespace
}  // namespace pagescour::ui::testing
