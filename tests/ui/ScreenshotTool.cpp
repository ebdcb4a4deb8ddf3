// Saves pictures of the window, drawn offscreen: at start-up, during a scan and after it; with
// counts of seven digits, a failed row and a name that is not UTF-8; after a paste that lost
// lines; and the folder dialog at first use.
// Usage: pagescour-screenshot DIR
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "engine/fs/FileSystem.h"
#include "tests/ui/support/InfectedTree.h"
#include "tests/ui/support/QtWindowDriver.h"
#include "tests/ui/support/Treated.h"
#include "ui/ScanState.h"
#include "ui/qt/QtDialogs.h"

using namespace pagescour;
using namespace pagescour::ui::testing;

namespace {

bool Save(QWidget& window, const QDir& folder, const char* name) {
  const QString path = folder.filePath(QString::fromLatin1(name));
  const bool saved = window.grab().save(path, "PNG");
  std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
  return saved;
}

// Holds the walk at one repair until the picture of the running scan is taken.
class RepairGate {
 public:
  void Arrive() {
    std::unique_lock lock(mutex_);
    arrived_ = true;
    open_.wait(lock, [this] { return released_; });
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    open_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  bool arrived_ = false;
  bool released_ = false;
};

// Long counts, a long path, a failed row and a row named in GBK bytes.
bool SaveRowsAndCounts(ui::qt::QtApplication& application, const QDir& folder) {
  QtWindow window(application);
  const std::string longPath = "/srv/www/" + std::string(60, 'd') + "/index.html";
  ReportTreated(*window.form, "/tmp/site/a.htm", true, 1, 1, 0);
  ReportTreated(*window.form, "/tmp/site/\xb9\xfa\xbc\xd2\xd6\xf7\xd2\xb3.htm", true, 2, 2, 0);
  ReportTreated(*window.form, "/tmp/site/held.htm", false, 3, 2, 1);
  window.form->ShowScanning(longPath);
  ReportTreated(*window.form, longPath, true, 1234567, 1234567, 1234567);
  QtWindow::RunUntil([&] { return window.Rows().rowCount() == 4; });
  return Save(*window.Window(), folder, "rows-and-counts.png");
}

bool SaveFirstLineNotice(ui::qt::QtApplication& application, const QDir& folder) {
  QtWindow window(application);
  QApplication::clipboard()->setText("<script>a()\nb()</script>");
  auto* edit = window.Find<QLineEdit>("CodeBox");
  edit->setFocus();
  edit->paste();
  QCoreApplication::processEvents();
  return Save(*window.Window(), folder, "first-line-notice.png");
}

// The real folder dialog as it opens at first use, in the user's home folder.
bool SaveFolderDialog(ui::qt::QtApplication& application, const QDir& folder) {
  QtWindow window(application);
  bool saved = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    QTimer::singleShot(1500, dialog, [&, dialog] {  // the folder list fills in meanwhile
      saved = Save(*dialog, folder, "folder-dialog.png");
      dialog->reject();
    });
  });
  poll.start(20);
  ui::qt::QtDialogs().ChooseFolder("选择扫描路径", "");
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::qt::QtApplication application(argc, argv);
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path())) return 1;

  InfectedTree tree(6, 40);
  // Each repair rewinds the page once to copy it: the third page's fails, the fifth waits.
  // One repair at a time, so that the fifth rewind is the fifth page's.
  ui::TheScanState().ScanThreads = 1;
  tree.fileSystem.FailCall(pagescour::testing::Operation::Rewind, 1, 0, "page-0002.htm");
  RepairGate gate;
  int repairs = 0;
  tree.fileSystem.Before(pagescour::testing::Operation::Rewind, [&] {
    if (++repairs == 5) gate.Arrive();
  });
  fs::ScopedFileSystem useTree(tree.fileSystem);

  QtWindow window(application);
  window.form->SetWorkerFactory(ui::EngineWorkers());
  bool ok = Save(*window.Window(), folder, "startup.png");

  window.form->CodeBox.SetText(InjectedCode);
  window.Dialogs().AnswerFolder(tree.folder.String());
  window.form->FolderButton.Click();
  ok = QtWindow::RunUntil([&] { return window.Rows().rowCount() >= 4; }) && ok;
  ok = Save(*window.Window(), folder, "scanning.png") && ok;
  gate.Release();
  ok = window.WaitForIdle() && ok;
  ok = Save(*window.Window(), folder, "finished.png") && ok;
  ok = SaveRowsAndCounts(application, folder) && ok;
  ok = SaveFirstLineNotice(application, folder) && ok;
  ok = SaveFolderDialog(application, folder) && ok;
  return ok ? 0 : 1;
}
