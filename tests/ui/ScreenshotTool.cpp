// Saves pictures of the window, drawn offscreen: at start-up, during a scan and after it.
// Usage: pagescour-screenshot DIR
#include <QDir>
#include <QPixmap>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "engine/fs/FileSystem.h"
#include "tests/ui/support/InfectedTree.h"
#include "tests/ui/support/QtWindowDriver.h"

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
  // Each repair rewinds the page once to copy it: the third fails, the fifth waits.
  tree.fileSystem.FailCall(pagescour::testing::Operation::Rewind, 3);
  RepairGate gate;
  int repairs = 0;
  tree.fileSystem.Before(pagescour::testing::Operation::Rewind, [&] {
    if (++repairs == 5) gate.Arrive();
  });
  fs::ScopedFileSystem useTree(tree.fileSystem);

  QtWindow window(application);
  window.form->SetWorkerFactory(ui::EngineWorkers());
  bool ok = Save(*window.Window(), folder, "startup.png");

  window.form->Edit1.SetText(InjectedCode);
  window.Dialogs().AnswerFolder(tree.folder.String());
  window.form->Button1.Click();
  ok = QtWindow::RunUntil([&] { return window.Rows().rowCount() >= 4; }) && ok;
  ok = Save(*window.Window(), folder, "scanning.png") && ok;
  gate.Release();
  ok = window.WaitForIdle() && ok;
  ok = Save(*window.Window(), folder, "finished.png") && ok;
  return ok ? 0 : 1;
}
