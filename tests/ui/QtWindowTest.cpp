// The window on the Qt backend, offscreen: its widgets at start-up, a real scan driven by
// mouse and keyboard, the close question as Qt shows it, and the banner's link.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "engine/fs/FileSystem.h"
#include "tests/support/Fixture.h"
#include "tests/ui/support/InfectedTree.h"
#include "tests/ui/support/QtWindowDriver.h"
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

  auto* button3 = window.Find<QPushButton>("Button3");
  auto* button1 = window.Find<QPushButton>("Button1");
  EXPECT_EQ(button3->text(), "全盘扫描");
  EXPECT_EQ(button1->text(), "扫描特定路径");
  EXPECT_FALSE(button3->isEnabled());
  EXPECT_FALSE(button1->isEnabled());
  EXPECT_EQ(button1->geometry(), QRect(176, 304, 121, 41));
  EXPECT_TRUE(window.Find<QLineEdit>("Edit1")->text().isEmpty());
  EXPECT_FALSE(window.Find<QCheckBox>("CheckBox1")->isChecked());
  EXPECT_EQ(window.Find<QCheckBox>("CheckBox1")->text(), "创建备份");
  EXPECT_EQ(window.Find<QLabel>("Label1")->text(), "要清除的网页代码：");
  EXPECT_EQ(window.PanelText(0), "空闲");
  EXPECT_EQ(window.PanelText(1), "感染：0 清除：0 失败：0");
  EXPECT_EQ(window.Find<QWidget>("StatusBar1")->toolTip(), "status:idle");

  const QPixmap banner = window.Find<QLabel>("Image1")->pixmap();
  EXPECT_EQ(banner.size(), QSize(441, 85)) << "the banner bitmap is carried as a resource";

  auto* list = window.Find<QTableView>("ListView1");
  EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "感染文件");
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "处理结果");
  EXPECT_EQ(list->columnWidth(0), 340);
  EXPECT_EQ(list->columnWidth(1), 95);
  EXPECT_EQ(list->model()->rowCount(), 0);

  // Button3, the list inside Panel1, Button1, Edit1, CheckBox1.
  const std::vector<QWidget*> chain{button3, list, button1, window.Find<QLineEdit>("Edit1"),
                                    window.Find<QCheckBox>("CheckBox1")};
  std::vector<QWidget*> visited{chain[0]};
  for (QWidget* next = chain[0]->nextInFocusChain(); next != chain[0];
       next = next->nextInFocusChain()) {
    if (std::find(chain.begin(), chain.end(), next) != chain.end()) visited.push_back(next);
  }
  EXPECT_EQ(visited, chain) << "tab order";
  EXPECT_EQ(frame->focusWidget(), list) << "focus starts at the first enabled control";
  EXPECT_TRUE(TheApplication->TranslationLoaded());
}

TEST(QtWindow, RealFolderScanByMouseAndKeyboard) {
  InfectedTree tree(3, 20);
  // The second repair fails: each repair rewinds the page once to copy it.
  tree.fileSystem.FailCall(pagescour::testing::Operation::Rewind, 2);
  fs::ScopedFileSystem useTree(tree.fileSystem);
  QtWindow window(*TheApplication);
  window.form->SetWorkerFactory(EngineWorkers());

  QTest::keyClicks(window.Find<QLineEdit>("Edit1"), InjectedCode);
  auto* button1 = window.Find<QPushButton>("Button1");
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
  EXPECT_EQ(window.PanelText(0), "空闲");
  EXPECT_EQ(window.Find<QWidget>("StatusBar1")->toolTip(), "status:idle");
  EXPECT_EQ(button1->text(), "扫描特定路径");
  EXPECT_TRUE(button1->isEnabled());
  EXPECT_EQ(pagescour::testing::ReadFile(tree.infectedPaths[0]), "<html></html>\n");

  // Captions are editable in place, and only the caption.
  EXPECT_TRUE(rows.setData(rows.index(0, 0), "renamed"));
  EXPECT_EQ(window.form->ListView1.Rows()[0].caption, "renamed");
  EXPECT_FALSE(rows.flags(rows.index(0, 1)) & Qt::ItemIsEditable);
}

// Qt's own message box: the caption, the text, OK and Cancel in Chinese. OK during a scan
// closes the window once the worker has ended, without a second question.
TEST(QtWindow, CloseQuestionAsQtShowsIt) {
  QtWindow window(*TheApplication);
  GatedWorkers workers;
  window.form->SetWorkerFactory(workers.Factory());
  TheApplication->SetDialogs(std::make_unique<qt::QtDialogs>());
  window.form->Edit1.SetText("code");
  window.form->Button3.Click();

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

// A single-line box: a pasted code is cut at its first line break, the rest of the box kept.
TEST(QtWindow, CodeBoxTakesOneLine) {
  QtWindow window(*TheApplication);
  auto* edit = window.Find<QLineEdit>("Edit1");
  QTest::keyClicks(edit, "<>");
  edit->setCursorPosition(1);
  QApplication::clipboard()->setText("script\nsecond line\r\nthird");
  QTest::keySequence(edit, QKeySequence::Paste);
  EXPECT_EQ(edit->text(), "<script>");
  EXPECT_EQ(window.form->Edit1.Text(), "<script>");
  EXPECT_TRUE(window.form->Button1.Enabled());
}

TEST(QtWindow, BannerClickOpensTheHomePage) {
  UrlRecorder recorder;
  QtWindow window(*TheApplication);
  QTest::mouseClick(window.Find<QLabel>("Image1"), Qt::LeftButton);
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
