#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ScanSink.h"
#include "engine/Watch.h"
#include "ui/DisplayQueue.h"
#include "ui/layer/Application.h"
#include "ui/layer/Form.h"
#include "ui/layer/ListView.h"
#include "ui/layer/StandardControls.h"
#include "ui/layer/StatusBar.h"
#include "workers/ScanWorkers.h"
#include "workers/TThread.h"

namespace pagescour::ui {

// What a worker does: scan every drive or the chosen folder (a dry run of either changes
// nothing), or put back the backups under the chosen folder; or scan every drive or the
// chosen folder and then keep watching them until stopped.
enum class ScanKind { FullDisk, ChosenFolder, Restore, FullDiskWatch, ChosenFolderWatch };

// Makes the worker of a scan and starts it. Throws when no worker can be had.
using WorkerFactory = std::function<std::unique_ptr<TThread>(
    ScanKind kind, DisplayThread& display, TThread::CompletionHandler onTerminate, ScanJob job)>;

// The workers of the real engine: FullDiskScanThread, ChosenFolderScanThread, RestoreThread,
// WatchThread.
WorkerFactory EngineWorkers();

// The program's one window. It shows a scan's progress for the workers (ScanSink) and
// starts, stops and closes scans for the user.
class MainWindow : public Form, public ScanSink {
 public:
  explicit MainWindow(Application& application);
  ~MainWindow() override;

  Panel ResultsPanel;
  Image Banner;
  ListView ResultList;
  Label CodeLabel;
  CheckBox BackupBox;
  Edit CodeBox;
  Button FullDiskButton;
  Button FolderButton;
  StatusBar StatusLine;
  // Not remembered between runs, unlike BackupBox: a watch that started by itself at the next
  // scan would surprise.
  CheckBox WatchBox;

  void FormCreate();
  void FormCloseQuery(bool& CanClose);
  void BannerClick();
  void CodeBoxChange();
  void FullDiskButtonClick();
  void FolderButtonClick();
  // The completion handler of every worker; also called directly when none could be made.
  void ScanThreadEnded();
  // The result list's context menu.
  void CheckOnlyClick();
  void RestoreClick();
  void CopyClick();
  void ExportClick();
  // A click on a status panel: the counts jump to the next red row, the last status opens
  // the backup folder it names.
  void StatusLinePanelClick(std::size_t panel);
  // Selects the first red row after the selected one, wrapping round; false with none.
  bool SelectNextFailure();
  // Ten characters of 0-9 and A-F, drawn anew at every call.
  static std::string RandomTitle();

  void ShowScanning(const std::string& path) override;
  void Treated(const PageOutcome& outcome, const Tally& counts) override;
  void Notice(const PageNotice& notice) override;
  void WatchStarted(const std::vector<std::string>& folders) override;
  // Whether the user wants backups now; the scan asks at each repair.
  bool BackupWanted() const { return backupWanted_; }

  // Tests put in workers whose end they control.
  void SetWorkerFactory(WorkerFactory factory) { makeWorker_ = std::move(factory); }
  // A worker was made and its completion handler has not run yet.
  bool WorkerPending() const { return worker_ != nullptr; }
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Tests decide how long a scan took.
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  // The folder the last status names as holding the backups; empty when it names none.
  const std::string& BackupFolderShown() const { return backupFolderShown_; }

 private:
  enum class Changes { Made, None };
  void StartScan(ScanKind kind, Button& own, Button& other, Changes changes = Changes::Made);
  // The checks before work that the list's menu starts: no worker, a code, a folder.
  bool ReadyForMenuWork(const char* prompt);
  void StopScan(Button& own, const std::string& idleCaption);
  bool RefusedWhileWorkerPending(Button& clicked);
  bool ChooseFolderToScan(const char* prompt);
  void ShowScanStart();
  void ShowIdle();
  void ShowEnd();
  void ShowWatching(const std::vector<std::string>& folders);
  // How the work ended, with its time: finished, stopped, or a watch that ended by itself.
  std::string EndStatus(std::chrono::milliseconds elapsed) const;
  void BackupBoxChange();
  bool MultiLineCodeConfirmed();
  void ApplyDisplayBatch(std::vector<DisplayCall>& batch);

  // The last code of several lines the user agreed to have searched as shown: asked once.
  std::string confirmedCode_;
  // Written by the UI thread whenever BackupBox changes, read by the worker.
  std::atomic<bool> backupWanted_{false};
  WorkerFactory makeWorker_;
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  std::chrono::steady_clock::time_point scanStart_;
  // What the running or last work was: whether a stop was asked for, whether it was a
  // restore, whether it made a backup.
  bool stopRequested_ = false;
  bool restoring_ = false;
  bool backupsMade_ = false;
  // Whether the running work is a watch of every drive; whether it has begun waiting for
  // changes (its rows then leave the watch's status in place); how the last watch ended.
  bool watchingAllDrives_ = false;
  bool watching_ = false;
  std::optional<WatchEnd> watchEnd_;
  std::string backupFolderShown_;
  DisplayQueue display_;
  // Last, so it is released first: the worker may still post into display_.
  std::unique_ptr<TThread> worker_;
};

}  // namespace pagescour::ui
