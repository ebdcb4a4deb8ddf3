// The window on the headless backend: start-up, progress display, the folder dialog and
// closing while the worker ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/ui/support/HeadlessWindow.h"

namespace pagescour::ui::testing {
namespace {

// Nothing is typed or clicked before these checks, so they describe a window just after
// construction. Both buttons are disabled because the code box is empty; tests that scan set its
// text first.
TEST(MainWindowStartUp, ShowsTheIdleWindowWithBothScanButtonsDisabled) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  // The scan state is reached through a global function rather than the window, and this reference
  // reads it live.
  const ScanState& state = TheScanState();

  EXPECT_TRUE(state.ScanDone);
  EXPECT_FALSE(state.ScanActive);
  EXPECT_FALSE(state.CloseRequested);
  EXPECT_EQ(state.InfectedCount + state.CleanedCount + state.FailedCount, 0);

  // The caption is drawn at random, so only its length and its agreement with the application's
  // title can be checked.
  EXPECT_EQ(form.Caption().size(), 10u);
  EXPECT_EQ(window.app.Title(), form.Caption());
  EXPECT_EQ(form.FullDiskButton.Caption(), "全盘扫描");
  EXPECT_EQ(form.FolderButton.Caption(), "扫描特定路径");
  EXPECT_FALSE(form.FullDiskButton.Enabled());
  EXPECT_FALSE(form.FolderButton.Enabled());
  EXPECT_EQ(form.CodeBox.Text(), "");
  EXPECT_FALSE(form.BackupBox.Checked());
  EXPECT_EQ(form.BackupBox.Caption(), "创建备份");
  EXPECT_EQ(form.CodeLabel.Caption(), "要清除的网页代码：");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "空闲");
  EXPECT_EQ(form.StatusLine.Panel(1).text, "感染：0 清除：0 失败：0");
  EXPECT_EQ(form.StatusLine.Hint(), "status:idle");
  EXPECT_EQ(form.Banner.LoadedResource(), "Bmp1");
  ASSERT_EQ(form.ResultList.Columns().size(), 2u);
  EXPECT_EQ(form.ResultList.Columns()[0].caption, "感染文件");
  EXPECT_EQ(form.ResultList.Columns()[0].width, 340);
  EXPECT_EQ(form.ResultList.Columns()[1].caption, "处理结果");
  EXPECT_EQ(form.ResultList.Columns()[1].width, 95);
  EXPECT_TRUE(form.ResultList.Rows().empty());

  // The order is compared by address, so a control that is missing, added or moved fails the
  // check.
  const std::vector<Control*> tabOrder{&form.FullDiskButton, &form.ResultsPanel, &form.FolderButton,
                                       &form.CodeBox,        &form.BackupBox,    &form.WatchBox};
  EXPECT_EQ(form.TabOrder(), tabOrder);
}

TEST(MainWindowStartUp, RandomTitleIsTenHexDigitsDrawnAnewEachTime) {
  std::set<std::string> titles;
  for (int start = 0; start < 50; ++start) {
    const std::string title = MainWindow::RandomTitle();
    ASSERT_EQ(title.size(), 10u) << title;
    // Upper-case digits only: "0A1B2C3D4E" passes, the same title in lower case does not.
    EXPECT_TRUE(std::all_of(title.begin(), title.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    })) << title;
    titles.insert(title);
  }
  // Fifty draws of 16^10 values: a repeat would point at a seed that does not move.
  EXPECT_GT(titles.size(), 45u);
}

TEST(MainWindowStartUp, EachWindowGetsItsOwnCaption) {
  std::set<std::string> captions;
  // Each temporary window is destroyed at the end of its statement, so the five windows exist one
  // after another. The set copies the caption before its window goes.
  for (int start = 0; start < 5; ++start) captions.insert(HeadlessWindow().form->Caption());
  EXPECT_EQ(captions.size(), 5u);
}

TEST(MainWindowBanner, ClickOpensTheHomePageOnly) {
  HeadlessWindow window;
  window.form->Banner.Click();
  ASSERT_EQ(window.app.OpenedUrls().size(), 1u);
  EXPECT_EQ(window.app.OpenedUrls()[0], PAGESCOUR_HOMEPAGE);
  EXPECT_EQ(window.form->StatusLine.Panel(0).text, "空闲");
}

TEST(MainWindowProgress, ShowsRowsCountsAndTextsOfAScanInOrder) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  form.CodeBox.SetText("<script>bad()</script>");
  // The results are scripted before the click because the click creates the worker that will
  // report them. Each entry is a path and whether its cleaning succeeded.
  window.workers.ReportNext({{"/site/a.htm", true}, {"/site/b.php", false}, {"/site/c.js", true}});
  form.FullDiskButton.Click();
  // These checks come before EndWorker, so they see the start of the scan: the start text and zero
  // counts, with no result shown yet.
  EXPECT_EQ(form.StatusLine.Panel(0).text, "扫描开始");
  EXPECT_EQ(form.StatusLine.Hint(), "status: begin");
  EXPECT_EQ(form.StatusLine.Panel(1).text, "感染：0 清除：0 失败：0");
  EXPECT_EQ(TheScanState().CodeToRemove, "<script>bad()</script>");

  ASSERT_TRUE(window.EndWorker());
  const auto& rows = form.ResultList.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].caption, "/site/a.htm");
  EXPECT_EQ(rows[0].subItems, std::vector<std::string>{"清除成功"});
  EXPECT_EQ(rows[1].caption, "/site/b.php");
  EXPECT_EQ(rows[1].subItems, std::vector<std::string>{"清除失败"});
  EXPECT_EQ(rows[2].caption, "/site/c.js");
  EXPECT_EQ(rows[2].subItems, std::vector<std::string>{"清除成功"});
  // An empty colour means the row sets none of its own; only a failed row carries one.
  EXPECT_EQ(rows[0].color, std::nullopt) << "the list's navy";
  EXPECT_EQ(rows[1].color, Red);
  EXPECT_EQ(rows[2].color, std::nullopt);
  // The infected count covers both outcomes: 2 cleaned and 1 failed make 3.
  EXPECT_EQ(form.StatusLine.Panel(1).text, "感染：3 清除：2 失败：1");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "已完成，用时 1.5 秒");
  EXPECT_EQ(form.StatusLine.Hint(), "status:idle");
}

TEST(MainWindowProgress, ASecondScanAppendsBelowAndCountsFromZero) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  form.CodeBox.SetText("code");
  window.workers.ReportNext({{"/one/a.htm", true}, {"/one/b.htm", true}});
  form.FullDiskButton.Click();
  ASSERT_TRUE(window.EndWorker());

  window.workers.ReportNext({{"/two/c.htm", false}});
  form.FullDiskButton.Click();
  // The click itself resets the counts. The first scan left 2 infected and 2 cleaned, and both the
  // panel and the shared state are back at zero before the second worker reports anything.
  EXPECT_EQ(form.StatusLine.Panel(1).text, "感染：0 清除：0 失败：0");
  EXPECT_EQ(TheScanState().InfectedCount, 0);
  ASSERT_TRUE(window.EndWorker());

  const auto& rows = form.ResultList.Rows();
  // The two rows of the first scan stay, so the new one is the third, at index 2, while the counts
  // speak of the second scan alone.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].caption, "/two/c.htm");
  EXPECT_EQ(form.StatusLine.Panel(1).text, "感染：1 清除：0 失败：1");
}

TEST(MainWindowProgress, ScanningShowsTheLatestPathInPanelAndHint) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  form.ShowScanning("/srv/www/index.html");
  form.ShowScanning("/srv/www/about.html");
  // Display calls are queued for the window's thread. Both paths are waiting when the queue is run
  // here, and the later one must be what remains on show.
  window.app.ProcessPostedCalls();
  EXPECT_EQ(form.StatusLine.Panel(0).text, "正在扫描：/srv/www/about.html");
  EXPECT_EQ(form.StatusLine.Hint(), "正在扫描：/srv/www/about.html");
  EXPECT_TRUE(form.ResultList.Rows().empty());
}

// Many results from the worker thread: all rows, in order, before the completion handler.
TEST(MainWindowProgress, CompletionHandlerRunsAfterEveryDisplayCall) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  std::vector<FakeResult> results;
  for (int file = 0; file < 20000; ++file) {
    // Every seventh file fails, starting with file 0, so failures are spread through the whole run
    // and a row out of order is likely to show a wrong result too.
    results.push_back({"/bulk/" + std::to_string(file) + ".htm", file % 7 != 0});
  }
  window.workers.ReportNext(results);
  form.CodeBox.SetText("code");
  std::size_t rowsAtEnd = 0;
  form.FullDiskButton.Click();
  window.workers.OpenAll();
  // The row count is taken inside the condition, at the first moment the worker is no longer
  // pending. Read after the loop, it could include rows that arrived late and hide a completion
  // handler that ran too early.
  ASSERT_TRUE(window.app.RunUntil([&] {
    if (form.WorkerPending()) return false;
    rowsAtEnd = form.ResultList.Rows().size();
    return true;
  }));
  EXPECT_EQ(rowsAtEnd, results.size());
  const auto& rows = form.ResultList.Rows();
  for (std::size_t row = 0; row < results.size(); ++row) {
    // ASSERT rather than EXPECT, so one shifted row stops the test instead of printing thousands
    // of failures.
    ASSERT_EQ(rows[row].caption, results[row].path);
    ASSERT_EQ(rows[row].subItems[0], results[row].cleaned ? "清除成功" : "清除失败");
  }
  // The multiples of 7 from 0 to 19999 number 2857 + 1 = 2858, which leaves 20000 - 2858 = 17142
  // cleaned.
  EXPECT_EQ(form.StatusLine.Panel(1).text, "感染：20000 清除：17142 失败：2858");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "已完成，用时 1.5 秒");
}

TEST(MainWindowProgress, BackupWantedFollowsTheCheckBoxAcrossThreads) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  auto askFromAnotherThread = [&form] {
    bool wanted = false;
    // The join blocks the window's own thread, so BackupWanted has to answer without that thread
    // running its loop; an implementation that waited for it would hang here. The join also makes
    // reading the result afterwards free of a race.
    std::thread([&] { wanted = form.BackupWanted(); }).join();
    return wanted;
  };
  EXPECT_FALSE(askFromAnotherThread());
  form.BackupBox.SetChecked(true);
  EXPECT_TRUE(askFromAnotherThread());
  form.BackupBox.SetChecked(false);
  EXPECT_FALSE(askFromAnotherThread());
}

TEST(MainWindowFolderDialog, OffersAnExistingChosenFolderAndKeepsTheChoice) {
  HeadlessWindow window;
  TemporaryFolder first, second;
  MainWindow& form = *window.form;
  TheScanState().ChosenFolder = first.String();
  form.CodeBox.SetText("code");
  // The dialog opens inside the click, so its answer must be scripted beforehand.
  window.Dialogs().AnswerFolder(second.String());
  form.FolderButton.Click();

  ASSERT_EQ(window.Dialogs().History().size(), 1u);
  EXPECT_EQ(window.Dialogs().History()[0].text, "选择扫描路径");
  // For a folder dialog the history's caption field holds the folder offered at opening; for a
  // question it holds the title.
  EXPECT_EQ(window.Dialogs().History()[0].caption, first.String()) << "preselected folder";
  EXPECT_EQ(TheScanState().ChosenFolder, second.String());
  ASSERT_EQ(window.workers.Kinds(), std::vector<ScanKind>{ScanKind::ChosenFolder});
  ASSERT_TRUE(window.EndWorker());
  EXPECT_EQ(TheScanState().ChosenFolder, second.String()) << "kept after the scan";
}

TEST(MainWindowFolderDialog, EmptiesAVanishedFolderEvenWhenCancelled) {
  HeadlessWindow window;
  std::string vanished;
  {
    // The inner scope ends the folder's life before the click, leaving a path that was valid but
    // names nothing now.
    TemporaryFolder gone;
    vanished = gone.String();
  }
  TheScanState().ChosenFolder = vanished;
  window.form->CodeBox.SetText("code");
  window.Dialogs().AnswerFolder(std::nullopt);
  window.form->FolderButton.Click();

  ASSERT_EQ(window.Dialogs().History().size(), 1u);
  EXPECT_EQ(window.Dialogs().History()[0].caption, "") << "nothing preselected";
  EXPECT_EQ(TheScanState().ChosenFolder, "");
  // No worker was made and the state still says done, so a cancelled dialog leaves no half-started
  // scan behind.
  EXPECT_EQ(window.workers.Made(), 0u);
  EXPECT_TRUE(TheScanState().ScanDone);
}

TEST(MainWindowFolderDialog, CancelKeepsAnExistingChosenFolder) {
  HeadlessWindow window;
  TemporaryFolder kept;
  TheScanState().ChosenFolder = kept.String();
  window.form->CodeBox.SetText("code");
  window.Dialogs().AnswerFolder(std::nullopt);
  window.form->FolderButton.Click();
  EXPECT_EQ(TheScanState().ChosenFolder, kept.String());
  EXPECT_EQ(window.form->FolderButton.Caption(), "扫描特定路径");
}

// Enter in the code box is the folder scan's click: with a code it opens the folder dialog;
// without one, when the button is disabled, nothing happens.
TEST(MainWindowCodeBox, EnterStartsTheFolderScanWhereItsButtonIsEnabled) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  // The box is still empty and no answer is scripted, so a dialog opening here would show up in
  // the history.
  form.CodeBox.EnterPressed();
  EXPECT_TRUE(window.Dialogs().History().empty());

  form.CodeBox.SetText("<iframe src=x>");
  window.Dialogs().AnswerFolder(std::nullopt);
  form.CodeBox.EnterPressed();
  ASSERT_EQ(window.Dialogs().History().size(), 1u);
  EXPECT_EQ(window.Dialogs().History()[0].kind, headless::ScriptedDialogs::Shown::Kind::Folder);
  EXPECT_FALSE(form.WorkerPending()) << "the dialog was cancelled";
}

// The root of the file system, by any name, is asked about once before its scan starts;
// Cancel leaves everything as it was. Any other folder starts at once.
TEST(MainWindowFolderDialog, WholeFileSystemIsAskedAboutOnce) {
  TemporaryFolder site;
  // The link lies inside the site folder, so its path looks like any other folder's and only
  // resolving it reveals the root.
  std::filesystem::create_directory_symlink("/", site.Path() / "root-link");
  struct Case {
    const char* name;
    std::string folder;
    std::optional<Answer> answer;  // nullopt: no question expected
    bool starts;
  };
  // The dotted case works because the parent of the root is the root itself: surplus ".." steps
  // stay there, so the path need only have enough of them for the temporary folder's depth. Both
  // disguised roots are cancelled, to show that the question came at all.
  const Case cases[] = {
      {"root_ok", "/", Answer::Ok, true},
      {"root_cancel", "/", Answer::Cancel, false},
      {"root_by_dots", site.String() + "/../../../../../..", Answer::Cancel, false},
      {"root_by_link", site.String() + "/root-link", Answer::Cancel, false},
      {"other_folder", site.String(), std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessWindow window;
    // A known earlier choice is set so that a cancelled case can be seen to keep it, rather than
    // store the root that was picked.
    TheScanState().ChosenFolder = site.String();
    window.form->CodeBox.SetText("code");
    window.Dialogs().AnswerFolder(c.folder);
    if (c.answer) window.Dialogs().AnswerQuestion(*c.answer);
    window.form->FolderButton.Click();

    const auto& shown = window.Dialogs().History();
    // The folder dialog is always first; a question, where one is due, is the second entry.
    ASSERT_EQ(shown.size(), c.answer ? 2u : 1u);
    if (c.answer) {
      EXPECT_EQ(shown[1].kind, headless::ScriptedDialogs::Shown::Kind::Question);
      // The text names the root as "/" even where it was picked through dots or the link.
      EXPECT_EQ(shown[1].text, "确定要扫描整个 / 吗？");
      EXPECT_EQ(shown[1].caption, "pagescour");
    }
    EXPECT_EQ(window.workers.Made(), c.starts ? 1u : 0u);
    // The worker has not been let finish, so a started scan still shows the stop caption and the
    // start text.
    EXPECT_EQ(window.form->FolderButton.Caption(), c.starts ? "停止扫描" : "扫描特定路径");
    EXPECT_EQ(window.form->StatusLine.Panel(0).text, c.starts ? "扫描开始" : "空闲");
    EXPECT_EQ(TheScanState().ChosenFolder, c.starts ? c.folder : site.String());
  }
}

// The completion handler runs from the question's own loop; the answer OK then closes at
// once, and the handler's later Close finds the window closed: one question in all.
TEST(MainWindowClose, WorkerEndingWhileTheQuestionIsOpenClosesAtOnce) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  form.CodeBox.SetText("code");
  form.FullDiskButton.Click();
  // The callback runs while the question is open, so the worker has ended before Close receives
  // the OK.
  window.Dialogs().AnswerQuestion(Answer::Ok, [&] { ASSERT_TRUE(window.EndWorker()); });
  form.Close();
  EXPECT_TRUE(form.Closed());
  EXPECT_TRUE(TheScanState().CloseRequested);
  // Running the queue gives any Close still posted its chance to ask again, which the count of
  // questions below would reveal.
  window.app.ProcessPostedCalls();
  EXPECT_EQ(window.Dialogs().History().size(), 1u);
}

TEST(MainWindowClose, CancelThenWorkerEndLeavesTheWindowOpen) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  form.CodeBox.SetText("code");
  form.FullDiskButton.Click();
  window.Dialogs().AnswerQuestion(Answer::Cancel);
  form.Close();
  // Cancel left no close request behind, so the end of the worker finds nothing to act on and the
  // window stays.
  ASSERT_TRUE(window.EndWorker());
  EXPECT_FALSE(form.Closed());
  EXPECT_FALSE(TheScanState().CloseRequested);
  // With no worker running, Close needs no question; the single one in the history is the
  // cancelled one.
  form.Close();
  EXPECT_TRUE(form.Closed());
  EXPECT_EQ(window.Dialogs().History().size(), 1u);
}

TEST(MainWindowClose, ApplicationLoopEndsWhenTheWindowClosesItself) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  form.CodeBox.SetText("code");
  form.FullDiskButton.Click();
  window.Dialogs().AnswerQuestion(Answer::Ok);
  form.Close();
  // The worker is released only after the OK, so the window is still waiting when the loop starts
  // and has to be closed from within it. If that close never came, Run would hang rather than fail
  // an expectation.
  window.workers.OpenAll();
  window.app.Run(form);  // returns only once the form has closed
  EXPECT_TRUE(form.Closed());
}

}  // namespace
}  // namespace pagescour::ui::testing
