// Times the window program's end after a large scan. Runs the program's own start (the
// application, MainWindow, the message loop) over the Qt backend, scans DIR for CODE through
// FolderButton and the real folder dialog, closes the window, and prints the moment it did on the
// monotonic clock; the caller notes the moment the process has gone. Prints figures; asserts
// nothing. Usage: pagescour-exit-probe DIR CODE    (the tree gets repaired)
#include <time.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "tests/ui/support/QtWindowDriver.h"

using namespace pagescour;
using namespace pagescour::ui::testing;

namespace {

long long MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR CODE\n", argv[0]);
    return 2;
  }
  ResetScanState();
  ui::qt::QtApplication Application(argc, argv);
  auto MainWindow = Application.CreateForm<ui::MainWindow>();

  // The program's own folder dialog, answered as the user does: the folder typed, then the
  // choose button.
  auto* answer = new QTimer;
  QObject::connect(answer, &QTimer::timeout, [answer, folder = QString::fromLocal8Bit(argv[1])] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    answer->stop();
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder);
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
        ->button(QDialogButtonBox::Open)
        ->click();
  });
  answer->start(50);

  QTimer::singleShot(0, [&] {
    MainWindow->CodeBox.SetText(argv[2]);
    MainWindow->FolderButton.Click();
    auto* idle = new QTimer;
    QObject::connect(idle, &QTimer::timeout, [&, idle] {
      if (MainWindow->WorkerPending()) return;
      idle->stop();
      std::printf("rows %zu | %s\n", MainWindow->ResultList.Rows().size(),
                  MainWindow->StatusLine.Panel(1).text.c_str());
      MainWindow->Close();
      std::printf("closed %lld\n", MonotonicNanoseconds());
      std::fflush(stdout);
    });
    idle->start(20);
  });
  Application.Run(*MainWindow);
  return 0;
}
