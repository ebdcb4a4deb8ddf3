#pragma once

#include <chrono>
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
  // settings: where the window keeps the user's choices; a store of its own when null.
  explicit HeadlessWindow(std::unique_ptr<SettingsStore> settings = nullptr) {
    ResetScanState();
    if (settings) app.SetSettings(std::move(settings));
    form = app.CreateForm<MainWindow>();
    form->SetWorkerFactory(workers.Factory());
    // Every reading of the clock is a step later than the one before: a scan started and
    // ended takes one step.
    form->SetClock([this] { return now += ClockStep; });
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

  static constexpr std::chrono::milliseconds ClockStep{1500};
  std::chrono::steady_clock::time_point now;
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
