// How soon the Qt window answers Stop during a flood of results: a real folder scan of DIR,
// and once ROWS rows are in the list a click of the real mouse on the stop button (xdotool,
// through the X server's input queue, as a user's click arrives). Prints the milliseconds from
// the click to its handler and to the worker's end, and the rows in the list at each moment;
// asserts nothing. Needs an X display (Xvfb) and xdotool. bench/stop-time runs it.
// With "close", the window is asked to close instead, as a window manager asks it (a close
// event posted to the window: Xvfb runs no window manager to press Alt+F4 to); its handler is
// the close question, answered at once, and the end is the worker's.
//   window_stop CODE DIR [ROWS [close]]   (ROWS defaults to 500)
//
// The window has no dry run: DIR is repaired. Run it on a fresh copy.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "ui/MainWindow.h"
#include "ui/headless/ScriptedDialogs.h"
#include "ui/qt/QtApplication.h"
#include "ui/qt/QtPeer.h"

using namespace pagescour;

namespace {

using Clock = std::chrono::steady_clock;

struct Probe {
  ui::MainWindow* window = nullptr;
  std::size_t rowsToClickAt = 500;
  Clock::time_point clicked, handled, ended;
  std::size_t rowsAtClick = 0, rowsAtHandler = 0;
  bool clickSent = false, handlerRan = false;
  bool closing = false;
} probe;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// From another thread: the UI thread goes on draining rows while xdotool runs.
void ClickStop() {
  auto* peer = dynamic_cast<const ui::qt::QtWidgetPeer*>(probe.window->FolderButton.Peer());
  QWidget* button = peer->Widget();
  const QPoint middle = button->mapToGlobal(button->rect().center());
  const std::string command = "xdotool mousemove --sync " + std::to_string(middle.x()) + " " +
                              std::to_string(middle.y()) + " click 1";
  probe.rowsAtClick = probe.window->ResultList.Rows().size();
  probe.clicked = Clock::now();
  probe.clickSent = true;
  std::thread([command] { std::system(command.c_str()); }).detach();
}

void Report() {
  std::printf("click to handler: %.0f ms, click to the worker's end: %.0f ms\n",
              Milliseconds(probe.clicked, probe.handled), Milliseconds(probe.clicked, probe.ended));
  std::printf("rows at the click: %zu, when it was handled: %zu, at the end: %zu\n",
              probe.rowsAtClick, probe.rowsAtHandler, probe.window->ResultList.Rows().size());
  std::printf("status: %s\n", probe.window->StatusLine.Panel(0).text.c_str());
  std::fflush(stdout);
}

void AskToClose() {
  auto* peer = dynamic_cast<const ui::qt::QtWidgetPeer*>(probe.window->Peer());
  probe.rowsAtClick = probe.window->ResultList.Rows().size();
  probe.clicked = Clock::now();
  probe.clickSent = true;
  QCoreApplication::postEvent(peer->Widget(), new QCloseEvent());
}

void Watch(QTimer& timer) {
  if (!probe.clickSent) {
    if (probe.window->ResultList.Rows().size() >= probe.rowsToClickAt) {
      probe.closing ? AskToClose() : ClickStop();
    }
    return;
  }
  if (!probe.handlerRan || probe.window->WorkerPending()) return;
  timer.stop();
  probe.ended = Clock::now();
  QCoreApplication::processEvents();
  Report();
  QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s CODE DIR [ROWS [close]]\nDIR is repaired\n", argv[0]);
    return 2;
  }
  const std::string code = argv[1];
  const std::string folder = argv[2];
  if (argc >= 4) probe.rowsToClickAt = std::stoul(argv[3]);
  probe.closing = argc == 5 && std::string(argv[4]) == "close";

  ui::qt::QtApplication application(argc, argv);
  application.SetSettings(std::make_unique<ui::MemorySettings>());
  auto dialogs = std::make_unique<ui::headless::ScriptedDialogs>();
  dialogs->AnswerFolder(folder);
  if (probe.closing) dialogs->AnswerQuestion(ui::Answer::Ok);
  application.SetDialogs(std::move(dialogs));
  auto form = application.CreateForm<ui::MainWindow>();
  probe.window = form.get();
  const ui::NotifyEvent stop = form->FolderButton.OnClick;
  form->FolderButton.OnClick = [stop] {
    if (probe.clickSent && !probe.handlerRan) {
      probe.handled = Clock::now();
      probe.rowsAtHandler = probe.window->ResultList.Rows().size();
      probe.handlerRan = true;
    }
    stop();
  };
  const ui::CloseQueryEvent query = form->OnCloseQuery;
  form->OnCloseQuery = [query](bool& canClose) {
    if (probe.clickSent && !probe.handlerRan) {
      probe.handled = Clock::now();
      probe.rowsAtHandler = probe.window->ResultList.Rows().size();
      probe.handlerRan = true;
    }
    query(canClose);
  };
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&watch] { Watch(watch); });
  application.Post([&form, &code, &watch] {
    form->CodeBox.SetText(code);
    form->FolderButton.Click();
    watch.start(10);
  });
  application.Run(*form);
  // Closed once its worker ended, before the timer saw the end.
  if (probe.closing && probe.ended == Clock::time_point()) {
    probe.ended = Clock::now();
    Report();
  }
  return 0;
}
