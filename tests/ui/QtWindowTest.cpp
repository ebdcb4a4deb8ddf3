// The window on the Qt backend, offscreen: its widgets at start-up, a real scan driven by
// mouse and keyboard, the close question as Qt shows it, and the banner's link.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/fs/FileSystem.h"
#include "tests/support/Fixture.h"
#include "tests/ui/support/InfectedTree.h"
#include "tests/ui/support/QtWindowDriver.h"
#include "tests/ui/support/Treated.h"
#include "tests/ui/support/UrlRecorder.h"
#include "ui/qt/QtDialogs.h"

namespace pagescour::ui::testing {

qt::QtApplication* TheApplication = nullptr;

namespace {

TEST(QtWindow, StartUpWidgets) {
  QtWindow window(*TheApplication);
  QWidget* frame = window.Window();

  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{10}$").match(frame->windowTitle()).hasMatch())
      << frame->windowTitle().toStdString();
  EXPECT_EQ(frame->windowTitle().toStdString(), TheApplication->Title());
  EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << "fixed size";
  EXPECT_EQ(frame->size(), QSize(472, 368)) << "96 dots per inch offscreen";
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);

  auto* button3 = window.Find<QPushButton>("FullDiskButton");
  auto* button1 = window.Find<QPushButton>("FolderButton");
  EXPECT_EQ(button3->text(), "全盘扫描(&A)");
  EXPECT_EQ(button1->text(), "扫描特定路径(&F)");
  EXPECT_EQ(button3->shortcut(), QKeySequence(QStringLiteral("Alt+A"))) << "the mnemonic";
  EXPECT_EQ(button1->shortcut(), QKeySequence(QStringLiteral("Alt+F")));
  EXPECT_FALSE(button3->isEnabled());
  EXPECT_FALSE(button1->isEnabled());
  EXPECT_EQ(button1->geometry(), QRect(176, 304, 121, 41));
  EXPECT_TRUE(window.Find<QLineEdit>("CodeBox")->text().isEmpty());
  EXPECT_FALSE(window.Find<QCheckBox>("BackupBox")->isChecked());
  EXPECT_EQ(window.Find<QCheckBox>("BackupBox")->text(), "创建备份");
  // The watch's box shares the code label's line with BackupBox, its caption whole, touching
  // neither.
  auto* watchBox = window.Find<QCheckBox>("WatchBox");
  EXPECT_FALSE(watchBox->isChecked());
  EXPECT_EQ(watchBox->text(), "持续监视");
  EXPECT_LE(watchBox->sizeHint().width(), watchBox->width());
  EXPECT_FALSE(watchBox->geometry().intersects(window.Find<QCheckBox>("BackupBox")->geometry()));
  EXPECT_FALSE(watchBox->geometry().intersects(window.Find<QLabel>("CodeLabel")->geometry()));
  EXPECT_EQ(window.Find<QLabel>("CodeLabel")->text(), "要清除的网页代码：");
  EXPECT_EQ(window.PanelText(0), "空闲");
  EXPECT_EQ(window.PanelText(1), "感染：0 清除：0 失败：0");
  EXPECT_EQ(window.Find<QWidget>("StatusLine")->toolTip(), "status:idle");

  const QPixmap banner = window.Find<QLabel>("Banner")->pixmap();
  EXPECT_EQ(banner.size(), QSize(441, 85)) << "the banner bitmap is carried as a resource";

  auto* list = window.Find<QTableView>("ResultList");
  EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "感染文件");
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "处理结果");
  EXPECT_EQ(list->columnWidth(0), 340);
  EXPECT_EQ(list->columnWidth(1), 95);
  EXPECT_EQ(list->model()->rowCount(), 0);

  // FullDiskButton, the list inside ResultsPanel, FolderButton, CodeBox, BackupBox, WatchBox.
  const std::vector<QWidget*> chain{button3,
                                    list,
                                    button1,
                                    window.Find<QLineEdit>("CodeBox"),
                                    window.Find<QCheckBox>("BackupBox"),
                                    watchBox};
  std::vector<QWidget*> visited{chain[0]};
  for (QWidget* next = chain[0]->nextInFocusChain(); next != chain[0];
       next = next->nextInFocusChain()) {
    if (std::find(chain.begin(), chain.end(), next) != chain.end()) visited.push_back(next);
  }
  EXPECT_EQ(visited, chain) << "tab order";
  EXPECT_EQ(frame->focusWidget(), window.Find<QLineEdit>("CodeBox"))
      << "focus starts where the user types the code";
  EXPECT_TRUE(TheApplication->TranslationLoaded());
}

TEST(QtWindow, RealFolderScanByMouseAndKeyboard) {
  InfectedTree tree(3, 20);
  // The second page's repair fails: each repair rewinds the page once to copy it.
  tree.fileSystem.FailCall(pagescour::testing::Operation::Rewind, 1, 0, "page-0001.htm");
  fs::ScopedFileSystem useTree(tree.fileSystem);
  QtWindow window(*TheApplication);
  window.form->SetWorkerFactory(EngineWorkers());

  QTest::keyClicks(window.Find<QLineEdit>("CodeBox"), InjectedCode);
  auto* button1 = window.Find<QPushButton>("FolderButton");
  ASSERT_TRUE(button1->isEnabled()) << "typing enables the scan buttons";
  window.Dialogs().AnswerFolder(tree.folder.String());
  QTest::mouseClick(button1, Qt::LeftButton);
  ASSERT_TRUE(window.WaitForIdle());

  QAbstractItemModel& rows = window.Rows();
  ASSERT_EQ(rows.rowCount(), static_cast<int>(tree.infectedPaths.size()));
  for (int row = 0; row < rows.rowCount(); ++row) {
    EXPECT_EQ(rows.index(row, 0).data().toString().toStdString(), tree.infectedPaths[row]);
    EXPECT_EQ(rows.index(row, 1).data().toString(), row == 1 ? "清除失败" : "清除成功") << row;
  }
  EXPECT_EQ(window.PanelText(1), "感染：4 清除：3 失败：1");
  EXPECT_EQ(window.PanelText(0), "已完成，用时 1.5 秒");
  EXPECT_EQ(window.Find<QWidget>("StatusLine")->toolTip(), "status:idle");
  EXPECT_EQ(button1->text(), "扫描特定路径(&F)");
  EXPECT_TRUE(button1->isEnabled());
  EXPECT_EQ(pagescour::testing::ReadFile(tree.infectedPaths[0]), "<html></html>\n");

  // Captions are editable in place, and only the caption.
  EXPECT_TRUE(rows.setData(rows.index(0, 0), "renamed"));
  EXPECT_EQ(window.form->ResultList.Rows()[0].caption, "renamed");
  EXPECT_FALSE(rows.flags(rows.index(0, 1)) & Qt::ItemIsEditable);
}

// Qt's own message box: the caption, the text, OK and Cancel in Chinese. OK during a scan
// closes the window once the worker has ended, without a second question.
TEST(QtWindow, CloseQuestionAsQtShowsIt) {
  QtWindow window(*TheApplication);
  GatedWorkers workers;
  window.form->SetWorkerFactory(workers.Factory());
  TheApplication->SetDialogs(std::make_unique<qt::QtDialogs>());
  window.form->CodeBox.SetText("code");
  window.form->FullDiskButton.Click();

  int questions = 0;
  QString caption, text, ok, cancel;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    ++questions;
    caption = box->windowTitle();
    text = box->text();
    ok = box->button(QMessageBox::Ok)->text();
    cancel = box->button(QMessageBox::Cancel)->text();
    box->button(QMessageBox::Ok)->click();
  });
  answer.start(10);

  window.Window()->close();
  EXPECT_FALSE(window.form->Closed()) << "waits for the worker";
  workers.OpenAll();
  EXPECT_TRUE(QtWindow::RunUntil([&] { return window.form->Closed(); }));
  EXPECT_FALSE(window.Window()->isVisible());
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(caption, "pagescour");
  EXPECT_EQ(text, "扫描尚未结束，确定要关闭程序吗？");
  EXPECT_EQ(ok, "确定");
  EXPECT_EQ(cancel, "取消");
}

// A one-line box that keeps every line of a paste: each line break shows as the mark, the
// box's text keeps the breaks as pasted, and the tooltip shows the lines.
TEST(QtWindow, CodeBoxKeepsEveryLineOfAPaste) {
  struct Case {
    const char* pasted;
    const char* shown;
    const char* kept;
  };
  for (const Case c :
       {Case{"LINE1\nLINE2", "LINE1↵LINE2", "<LINE1\nLINE2>"},
        Case{"\r\nLINE2", "↵LINE2", "<\r\nLINE2>"}, Case{"LINE1\r\n", "LINE1↵", "<LINE1\r\n>"},
        Case{"LINE1", "LINE1", "<LINE1>"}}) {
    SCOPED_TRACE(c.pasted);
    QtWindow window(*TheApplication);
    auto* edit = window.Find<QLineEdit>("CodeBox");
    QTest::keyClicks(edit, "<>");
    edit->setCursorPosition(1);
    QApplication::clipboard()->setText(c.pasted);
    QTest::keySequence(edit, QKeySequence::Paste);
    EXPECT_EQ(edit->text(), QString("<") + QString::fromUtf8(c.shown) + ">");
    EXPECT_EQ(edit->cursorPosition(), 1 + QString::fromUtf8(c.shown).size());
    EXPECT_EQ(window.form->CodeBox.Text(), c.kept);
    EXPECT_EQ(window.PanelText(0), "空闲") << "nothing was dropped";
    EXPECT_TRUE(window.form->FolderButton.Enabled());
  }
}

// Counts of up to seven digits each are shown whole: panel 0 gives up its width and loses
// the middle of a long path to an ellipsis, while the tooltip keeps the whole path.
TEST(QtWindow, CountsAlwaysWholePathShortenedInItsMiddle) {
  QtWindow window(*TheApplication);
  QWidget* bar = window.Find<QWidget>("StatusLine");
  const auto labels = bar->findChildren<QLabel*>();
  QLabel* state = labels.at(0);
  QLabel* counts = labels.at(1);
  const std::string path = "/srv/www/" + std::string(100, 'd') + "/index.html";
  int reported = 0;
  for (const int n : {0, 5132, 12345, 1234567}) {
    SCOPED_TRACE(n);
    window.form->ShowScanning(path);
    testing::ReportTreated(*window.form, path, true, n, n, n);
    ++reported;
    ASSERT_TRUE(QtWindow::RunUntil([&] { return window.Rows().rowCount() == reported; }));
    const QString expected = QString("感染：%1 清除：%1 失败：%1").arg(n);
    EXPECT_EQ(counts->text(), expected);
    EXPECT_LE(counts->fontMetrics().horizontalAdvance(expected), counts->contentsRect().width());
    EXPECT_LE(counts->geometry().right(), bar->width() - 1);
    EXPECT_LT(state->geometry().right(), counts->geometry().left()) << "no overlap";

    const QString shown = state->text();
    EXPECT_TRUE(shown.startsWith("正在扫描：/srv/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/index.html")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(state->fontMetrics().horizontalAdvance(shown), state->contentsRect().width());
    EXPECT_EQ(bar->toolTip().toStdString(), "正在扫描：" + path);
  }
}

// A worker's flood reaches the window paced: every row in its place, and the path named last
// shown although nothing came after it to carry it.
TEST(QtWindow, FloodOfPathsAndResultsEndsShowingEveryRowAndTheLastPath) {
  QtWindow window(*TheApplication);
  constexpr int files = 20000;
  constexpr int infectedEvery = 10;
  auto pathOf = [](int n) { return "/srv/www/" + std::to_string(n) + ".htm"; };
  std::thread worker([&] {
    for (int n = 0; n < files; ++n) {
      window.form->ShowScanning(pathOf(n));
      const int infected = n / infectedEvery + 1;
      if (n % infectedEvery == 0)
        testing::ReportTreated(*window.form, pathOf(n), true, infected, infected, 0);
    }
    window.form->ShowScanning("/srv/www/last.htm");
  });
  const bool shown = QtWindow::RunUntil([&] {
    return window.Rows().rowCount() == files / infectedEvery &&
           window.PanelText(0) == "正在扫描：/srv/www/last.htm";
  });
  worker.join();
  ASSERT_TRUE(shown) << window.Rows().rowCount() << " rows; " << window.PanelText(0).toStdString();
  const auto& rows = window.form->ResultList.Rows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    ASSERT_EQ(rows[row].caption, pathOf(static_cast<int>(row) * infectedEvery)) << row;
  }
  EXPECT_EQ(window.PanelText(1), "感染：2000 清除：2000 失败：0");
}

// Among thousands of rows a failure is found by its colour: red, where the others are navy.
TEST(QtWindow, FailedRowDrawnInRed) {
  QtWindow window(*TheApplication);
  testing::ReportTreated(*window.form, "/site/a.htm", true, 1, 1, 0);
  testing::ReportTreated(*window.form, "/site/b.htm", false, 2, 1, 1);
  ASSERT_TRUE(QtWindow::RunUntil([&] { return window.Rows().rowCount() == 2; }));
  auto* list = window.Find<QTableView>("ResultList");
  list->clearSelection();
  QCoreApplication::processEvents();
  const QImage picture = list->viewport()->grab().toImage();

  // The share of a row's pixels that are clearly red, over both of its cells.
  auto redPixels = [&](int row) {
    const QRect cells = list->visualRect(window.Rows().index(row, 0))
                            .united(list->visualRect(window.Rows().index(row, 1)));
    int red = 0;
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
      for (int x = cells.left(); x <= cells.right(); ++x) {
        const QColor pixel = picture.pixelColor(x, y);
        if (pixel.red() > 160 && pixel.green() < 90 && pixel.blue() < 90) ++red;
      }
    }
    return red;
  };
  EXPECT_EQ(redPixels(0), 0) << "a cleaned row stays navy";
  EXPECT_GT(redPixels(1), 20) << "the failed row's texts are red";
  EXPECT_EQ(window.Rows().index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  EXPECT_FALSE(window.Rows().index(0, 0).data(Qt::ForegroundRole).isValid());
}

// A row's reason is its tooltip, over every cell; a row without one shows none.
TEST(QtWindow, ARowsReasonIsItsTooltip) {
  QtWindow window(*TheApplication);
  window.form->ResultList.AppendRow({"/site/a.htm", {"清除成功"}});
  window.form->ResultList.AppendRow(
      {"/site/b.htm", {"清除失败"}, Red, "清除失败：网页正被其他程序打开写入"});
  ASSERT_TRUE(QtWindow::RunUntil([&] { return window.Rows().rowCount() == 2; }));
  EXPECT_FALSE(window.Rows().index(0, 0).data(Qt::ToolTipRole).isValid());
  for (const int column : {0, 1}) {
    EXPECT_EQ(window.Rows().index(1, column).data(Qt::ToolTipRole).toString(),
              "清除失败：网页正被其他程序打开写入");
  }
}

// A click on the counts selects the next red row in the table and scrolls it into view.
TEST(QtWindow, FailureCountClickSelectsAndShowsTheNextRedRow) {
  QtWindow window(*TheApplication);
  for (int row = 0; row < 300; ++row) {
    const bool failed = row == 250;
    window.form->ResultList.AppendRow({"/site/" + std::to_string(row) + ".htm",
                                       {failed ? "清除失败" : "清除成功"},
                                       failed ? std::optional<std::uint32_t>(Red) : std::nullopt});
  }
  auto* list = window.Find<QTableView>("ResultList");
  const auto labels = window.Find<QWidget>("StatusLine")->findChildren<QLabel*>();
  QTest::mouseClick(labels.at(1), Qt::LeftButton);
  QCoreApplication::processEvents();
  const QModelIndexList selected = list->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front().row(), 250);
  EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(selected.front())))
      << "scrolled into view";
}

// The list's context menu offers its four commands; 复制 puts the selected rows on the
// clipboard.
TEST(QtWindow, ContextMenuCopiesTheSelectedRows) {
  QtWindow window(*TheApplication);
  window.form->ResultList.AppendRow({"/site/a.htm", {"清除成功"}});
  window.form->ResultList.AppendRow({"/site/b.htm", {"清除失败"}, Red, "清除失败：拒绝访问"});
  auto* list = window.Find<QTableView>("ResultList");
  QCoreApplication::processEvents();
  list->selectRow(1);
  QStringList entries;
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &entries] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    poll->stop();
    poll->deleteLater();
    for (QAction* action : menu->actions()) {
      entries << action->text();
      if (action->text() == QStringLiteral("复制")) menu->setActiveAction(action);
    }
    QTest::keyClick(menu, Qt::Key_Return);
  });
  poll->start(10);
  emit list->customContextMenuRequested(list->visualRect(window.Rows().index(1, 0)).center());
  EXPECT_EQ(entries, QStringList({"只检查…", "恢复备份…", "复制", "导出…"}));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "/site/b.htm\t清除失败\t清除失败：拒绝访问\n");
}

// Runs answer with the folder dialog once it is open, from within its own loop.
void WithFolderDialog(std::function<void(QFileDialog&)> answer) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    answer(*dialog);
  });
  poll->start(10);
}

// The dialog's choose button, as the user clicks it.
QPushButton* ChooseButton(QFileDialog& dialog) {
  return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
}

// At first use the dialog opens in the user's home folder, and its choose button returns
// only a folder the user picked; an earlier choice that still exists is one.
TEST(QtFolderDialog, OpensAtHomeAndReturnsOnlyAPickedFolder) {
  TemporaryFolder home;
  std::filesystem::create_directory(home.Path() / "site");
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(home.String()));
  qt::QtDialogs dialogs;

  QString title, openedAt, choose;
  bool stayedOpen = false;
  WithFolderDialog([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    openedAt = dialog.directory().absolutePath();
    choose = ChooseButton(dialog)->text();
    ChooseButton(dialog)->click();  // nothing picked
    stayedOpen = dialog.isVisible();
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText("site");
    ChooseButton(dialog)->click();
  });
  const std::optional<std::string> typed = dialogs.ChooseFolder("选择扫描路径", "");
  EXPECT_EQ(title, "选择扫描路径");
  EXPECT_EQ(openedAt.toStdString(), home.String());
  EXPECT_EQ(choose, "选择(&C)");
  EXPECT_TRUE(stayedOpen) << "choose with nothing picked returns nothing";
  EXPECT_EQ(typed, home.String() + "/site");

  WithFolderDialog([](QFileDialog& dialog) { ChooseButton(dialog)->click(); });
  EXPECT_EQ(dialogs.ChooseFolder("选择扫描路径", home.String() + "/site"), home.String() + "/site")
      << "the earlier choice, preselected";

  WithFolderDialog([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(dialogs.ChooseFolder("选择扫描路径", ""), std::nullopt);
  qputenv("HOME", savedHome);
}

// Qt lists no folder whose name is not UTF-8; the dialog says how to reach one, and takes its
// path typed with the rows' escapes.
TEST(QtFolderDialog, ReachesAFolderNamedInGbkByItsPathAsRowsShowIt) {
  TemporaryFolder home;
  const std::string gbk = home.String() + "/\xca\xd7";  // not UTF-8
  std::filesystem::create_directory(gbk);
  QString placeholder;
  WithFolderDialog([&](QFileDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    placeholder = name->placeholderText();
    name->setText("\\xca\\xe0");  // no such folder: the dialog stays open
    ChooseButton(dialog)->click();
    if (!dialog.isVisible()) return;
    name->setText("\\xca\\xd7");
    ChooseButton(dialog)->click();
  });
  EXPECT_EQ(qt::QtDialogs().ChooseFolder("选择扫描路径", home.String()), gbk);
  EXPECT_TRUE(placeholder.contains("\\xHH")) << placeholder.toStdString();

  // The same folder as its row shows it, decoded and marked.
  WithFolderDialog([&](QFileDialog& dialog) {
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText("首 [GB18030]");
    ChooseButton(dialog)->click();
  });
  EXPECT_EQ(qt::QtDialogs().ChooseFolder("选择扫描路径", home.String()), gbk);
}

// The folder list speaks Chinese whatever the process's locale: a folder's type and its date,
// which is shown whole.
TEST(QtFolderDialog, ListsFoldersInChinese) {
  TemporaryFolder home;
  std::filesystem::create_directory(home.Path() / "site");
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(home.String()));

  QString name, type, date;
  bool dateFits = false;
  WithFolderDialog([&](QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>("treeView");
    QtWindow::RunUntil([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 10000);
    const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
    name = row.data().toString();
    type = row.siblingAtColumn(2).data().toString();
    date = row.siblingAtColumn(3).data().toString();
    // The header sizes its sections to their contents in a layout pass of its own, after the
    // rows have come.
    dateFits = QtWindow::RunUntil(
        [&] { return view->fontMetrics().horizontalAdvance(date) < view->columnWidth(3); }, 5000);
    dialog.reject();
  });
  qt::QtDialogs().ChooseFolder("选择扫描路径", "");
  qputenv("HOME", savedHome);
  EXPECT_EQ(name, "site");
  EXPECT_EQ(type, "文件夹");
  EXPECT_TRUE(
      QRegularExpression("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{2}$").match(date).hasMatch())
      << date.toStdString();
  EXPECT_TRUE(dateFits) << "the date is shown whole: " << date.toStdString();
}

TEST(QtWindow, BannerClickOpensTheHomePage) {
  UrlRecorder recorder;
  QtWindow window(*TheApplication);
  QTest::mouseClick(window.Find<QLabel>("Banner"), Qt::LeftButton);
  ASSERT_EQ(recorder.opened.size(), 1);
  EXPECT_EQ(recorder.opened[0], QUrl(PAGESCOUR_HOMEPAGE));
}

}  // namespace
}  // namespace pagescour::ui::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  pagescour::ui::qt::QtApplication application(argc, argv);
  pagescour::ui::testing::TheApplication = &application;
  return RUN_ALL_TESTS();
}
