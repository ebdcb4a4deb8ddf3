// The window's scan of one folder, for timing beside the command-line scanner's:
//   window_scan CODE DIR
// Opens the program's window on the Qt backend (offscreen unless QT_QPA_PLATFORM says
// otherwise), types CODE into its box, answers the folder dialog with DIR as the user's choice
// ends, starts the scan with the button and runs the window's event loop until the scan has
// ended and every row it reported is in the list. Then prints the list's first column, one row
// a line, as bench/compare reads a list of paths, and ends.
//
// The window has no dry run: every scan it makes repairs, so DIR is repaired (without backup
// copies, as the window starts with its check box clear). Time it on a copy.
//
// On stderr: the rows, the status bar's counts and the seconds from the click to the last row.
// Exit code 0, or 1 when the scan did not end within half an hour.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "ui/MainWindow.h"
#include "ui/headless/ScriptedDialogs.h"
#include "ui/qt/QtApplication.h"

using namespace pagescour;

namespace {

constexpr int LimitMilliseconds = 30 * 60 * 1000;

// Runs the window's event loop until the scan has ended or the limit has passed. The worker's
// completion handler reaches the window through the display queue behind every row the worker
// reported, so once it has run no row is still waiting. The loop looks each time it has
// nothing left to do: a timer that asked every few milliseconds would wake the UI thread
// thousands of times in a long scan and charge the window for the driver's own polling.
bool RunUntilScanEnded(const ui::MainWindow& form) {
  QEventLoop loop;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   &loop, [&] {
                     if (!form.WorkerPending()) loop.quit();
                   });
  QTimer::singleShot(LimitMilliseconds, &loop, &QEventLoop::quit);
  loop.exec();
  // What the last rows still owed the screen (layout, painting) is part of showing them.
  QCoreApplication::processEvents();
  return !form.WorkerPending();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: %s CODE DIR\n"
                 "the window has no dry run: DIR is repaired\n",
                 argv[0]);
    return 2;
  }
  const std::string code = argv[1];
  const std::string folder = argv[2];
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  ui::qt::QtApplication application(argc, argv);
  // The folder dialog as the user's choice of DIR ends it; the window takes the answer
  // through the same call as the real dialog's.
  auto dialogs = std::make_unique<ui::headless::ScriptedDialogs>();
  dialogs->AnswerFolder(folder);
  application.SetDialogs(std::move(dialogs));

  auto form = application.CreateForm<ui::MainWindow>();
  form->Show();
  QCoreApplication::processEvents();
  form->CodeBox.SetText(code);

  QElapsedTimer scan;
  scan.start();
  form->FolderButton.Click();
  if (!form->WorkerPending()) {
    std::fprintf(stderr, "window_scan: the scan did not start: %s\n",
                 form->StatusLine.Panel(0).text.c_str());
    return 1;
  }
  const bool ended = RunUntilScanEnded(*form);
  const double seconds = static_cast<double>(scan.nsecsElapsed()) / 1e9;

  const auto& rows = form->ResultList.Rows();
  for (const ui::ListRow& row : rows) {
    std::fwrite(row.caption.data(), 1, row.caption.size(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
  std::fprintf(stderr, "window_scan: %zu rows | %s | %.3f s from the click to the last row%s\n",
               rows.size(), form->StatusLine.Panel(1).text.c_str(), seconds,
               ended ? "" : " (the scan did not end)");
  return ended ? 0 : 1;
}
