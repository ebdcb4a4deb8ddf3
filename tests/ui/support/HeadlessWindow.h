#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/ui/support/GatedWorkers.h"
#include "ui/MainWindow.h"
#include "ui/headless/HeadlessApplication.h"

namespace pagescour::ui::testing {

// A MainWindow on the headless backend, its workers gated, from a fresh scan state.
class HeadlessWindow {
 public:
  HeadlessWindow() {
    ResetScanState();
    form = app.CreateForm<MainWindow>();
    form->SetWorkerFactory(workers.Factory());
    form->Show();
  }
  ~HeadlessWindow() {
    // A worker still waiting at its gate would keep the window's destructor waiting.
    workers.OpenAll();
    form.reset();
  }

  headless::ScriptedDialogs& Dialogs() { return app.Script(); }

  // Lets the running worker end and runs the UI thread until its completion handler ran.
  bool EndWorker() {
    workers.OpenAll();
    return app.RunUntil([this] { return !form->WorkerPending(); });
  }

  headless::HeadlessApplication app;
  GatedWorkers workers;
  std::unique_ptr<MainWindow> form;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  const std::filesystem::path& Path() const { return path_; }
  std::string String() const { return path_.string(); }
  // Writes a file below the folder, making the folders on the way.
  std::string Write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace pagescour::ui::testing
