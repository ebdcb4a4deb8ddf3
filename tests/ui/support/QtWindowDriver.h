#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "tests/ui/support/GatedWorkers.h"
#include "ui/MainWindow.h"
#include "ui/headless/ScriptedDialogs.h"
#include "ui/qt/QtApplication.h"
#include "ui/qt/QtPeer.h"

// Failure messages show Qt strings as text. Found by argument lookup, so global like QString.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace pagescour::ui::testing {

// A MainWindow on the Qt backend, shown, with scripted dialogs; looks at its real widgets.
class QtWindow {
 public:
  explicit QtWindow(qt::QtApplication& application) : application_(application) {
    ResetScanState();
    auto dialogs = std::make_unique<headless::ScriptedDialogs>();
    script_ = dialogs.get();
    application_.SetDialogs(std::move(dialogs));
    // The user's own settings file is not the tests' to change.
    application_.SetSettings(std::make_unique<MemorySettings>());
    form = application_.CreateForm<MainWindow>();
    // Every reading of the clock is a step later: a scan started and ended takes one step.
    form->SetClock([this] { return now_ += std::chrono::milliseconds(1500); });
    form->Show();
    QCoreApplication::processEvents();
  }

  headless::ScriptedDialogs& Dialogs() { return *script_; }

  template <typename Widget>
  Widget* Find(const char* name) const {
    return Window()->findChild<Widget*>(QString::fromLatin1(name));
  }
  QWidget* Window() const { return dynamic_cast<const qt::QtWidgetPeer*>(form->Peer())->Widget(); }
  QString PanelText(int panel) const {
    const auto labels = Find<QWidget>("StatusLine")->findChildren<QLabel*>();
    return labels.at(panel)->text();
  }
  QAbstractItemModel& Rows() const { return *Find<QTableView>("ResultList")->model(); }

  // Runs a real event loop, as the program's, until done() holds or the limit passes;
  // done()'s answer.
  static bool RunUntil(const std::function<bool()>& done, int limitMilliseconds = 30000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (done()) loop.quit();
    });
    check.start(5);
    QTimer::singleShot(limitMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
  }
  bool WaitForIdle(int limitMilliseconds = 30000) const {
    return RunUntil(
        [this] {
          return !form->WorkerPending() && form->FolderButton.Caption() == "扫描特定路径" &&
                 form->FullDiskButton.Caption() == "全盘扫描";
        },
        limitMilliseconds);
  }

  std::unique_ptr<MainWindow> form;

 private:
  qt::QtApplication& application_;
  headless::ScriptedDialogs* script_ = nullptr;
  std::chrono::steady_clock::time_point now_;
};

}  // namespace pagescour::ui::testing
