#include "ui/MainWindow.h"

#include <chrono>
#include <random>
#include <utility>

#include "engine/fs/FileSystem.h"
#include "texts/Reasons.h"
#include "ui/ScanState.h"
#include "ui/ShownPath.h"
#include "ui/WindowTexts.h"
#include "workers/ScanWorkers.h"
#include "workers/WatchThread.h"

#ifndef PAGESCOUR_HOMEPAGE
#error "PAGESCOUR_HOMEPAGE is a build setting; the build passes it"
#endif

namespace pagescour::ui {
namespace {

// The name the backup choice is kept under between runs.
constexpr const char* BackupSetting = "backup";

}  // namespace

WorkerFactory EngineWorkers() {
  return [](ScanKind kind, DisplayThread& display, TThread::CompletionHandler onTerminate,
            ScanJob job) -> std::unique_ptr<TThread> {
    if (kind == ScanKind::FullDisk) {
      return TThread::Create<FullDiskScanThread>(display, std::move(onTerminate), std::move(job));
    }
    if (kind == ScanKind::Restore) {
      return TThread::Create<RestoreThread>(display, std::move(onTerminate), std::move(job));
    }
    if (kind == ScanKind::FullDiskWatch || kind == ScanKind::ChosenFolderWatch) {
      // No folder: every drive that a full-disk scan walks.
      std::vector<std::string> folders;
      if (kind == ScanKind::ChosenFolderWatch) folders.push_back(job.folder);
      return TThread::Create<WatchThread>(display, std::move(onTerminate), std::move(job),
                                          std::move(folders));
    }
    return TThread::Create<ChosenFolderScanThread>(display, std::move(onTerminate), std::move(job));
  };
}

MainWindow::MainWindow(Application& application)
    : Form(application, "MainWindow", {261, 198, 472, 368}),
      ResultsPanel(*this, "ResultsPanel", {8, 8, 457, 249}, "ResultsPanel"),
      Banner(ResultsPanel, "Banner", {8, 8, 441, 85}),
      ResultList(ResultsPanel, "ResultList", {8, 96, 441, 145},
                 {{"感染文件", 340}, {"处理结果", 95}}),
      CodeLabel(*this, "CodeLabel", {8, 264, 108, 12}, "要清除的网页代码："),
      BackupBox(*this, "BackupBox", {384, 260, 80, 17}, "创建备份"),
      CodeBox(*this, "CodeBox", {8, 280, 457, 20}),
      FullDiskButton(*this, "FullDiskButton", {40, 304, 89, 41}, texts::FullDiskIdle, 'A'),
      FolderButton(*this, "FolderButton", {176, 304, 121, 41}, texts::ChosenFolderIdle, 'F'),
      StatusLine(*this, "StatusLine", {0, 349, 472, 19}, {{300, texts::Idle}, {50, ""}}),
      // Beside BackupBox, in the room the code's label leaves on its line.
      WatchBox(*this, "WatchBox", {296, 260, 80, 17}, texts::WatchBoxCaption),
      makeWorker_(EngineWorkers()),
      display_(
          application, [this](std::vector<DisplayCall>& batch) { ApplyDisplayBatch(batch); },
          DisplayQueue::DefaultBatchLimit,
          [&application](std::chrono::milliseconds delay, std::function<void()> call) {
            return application.RunLater(delay, std::move(call));
          }) {
  ResultList.SetFont({12, Navy});
  CodeLabel.SetFont({12, 0x000000});
  CodeBox.SetFont({12, Navy});
  StatusLine.SetHint(texts::HintIdle);
  SetTabOrder({&FullDiskButton, &ResultsPanel, &FolderButton, &CodeBox, &BackupBox, &WatchBox});

  OnCreate = [this] { FormCreate(); };
  OnCloseQuery = [this](bool& CanClose) { FormCloseQuery(CanClose); };
  Banner.OnClick = [this] { BannerClick(); };
  CodeBox.OnChange = [this] { CodeBoxChange(); };
  // Enter in the code box is a click on the folder scan, where the click is possible.
  CodeBox.OnEnter = [this] {
    if (FolderButton.Enabled()) FolderButtonClick();
  };
  // The user's first act is typing or pasting the code.
  SetActiveControl(&CodeBox);
  FullDiskButton.OnClick = [this] { FullDiskButtonClick(); };
  FolderButton.OnClick = [this] { FolderButtonClick(); };
  BackupBox.OnChange = [this] { BackupBoxChange(); };
  StatusLine.OnPanelClick = [this](std::size_t panel) { StatusLinePanelClick(panel); };
  ResultList.SetContextMenu({{texts::MenuCheckOnly, [this] { CheckOnlyClick(); }},
                             {texts::MenuRestore, [this] { RestoreClick(); }},
                             {texts::MenuCopy, [this] { CopyClick(); }},
                             {texts::MenuExport, [this] { ExportClick(); }}});
}

MainWindow::~MainWindow() {
  // A window that goes away stops its scan and waits for the worker, which still reports
  // into this window until its body ends. The wait comes before the worker is destroyed:
  // a body that has not begun yet must not find its object half gone.
  if (!worker_) return;
  TheScanState().ScanActive = false;
  worker_->WaitFor();
  worker_.reset();
}

void MainWindow::FormCreate() {
  ScanState& state = TheScanState();
  state.ScanDone = true;
  state.CloseRequested = false;

  const std::string title = RandomTitle();
  App().SetTitle(title);
  SetCaption(title);

  state.ResetCounts();
  StatusLine.SetPanelText(1, texts::Counts(0, 0, 0));
  state.ScanActive = false;

  FolderButton.SetCaption(texts::ChosenFolderIdle);
  FolderButton.SetEnabled(false);
  FullDiskButton.SetEnabled(false);

  Banner.LoadBitmapResource("Bmp1");
  // The backup choice of the last run; it is stored anew at every change.
  if (const std::optional<bool> wanted = App().UserSettings().ReadFlag(BackupSetting)) {
    BackupBox.SetChecked(*wanted);
  }
  Refresh();
}

void MainWindow::BackupBoxChange() {
  backupWanted_ = BackupBox.Checked();
  App().UserSettings().WriteFlag(BackupSetting, BackupBox.Checked());
}

std::string MainWindow::RandomTitle() {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string title;
  for (int draw = 0; draw < 10; ++draw) {
    // Seeded afresh from the finest clock before every draw.
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::mt19937 generator(static_cast<std::mt19937::result_type>(ticks));
    title += digits[std::uniform_int_distribution<int>(0, 15)(generator)];
  }
  return title;
}

void MainWindow::BannerClick() { App().OpenUrl(PAGESCOUR_HOMEPAGE); }

void MainWindow::ShowScanning(const std::string& path) { display_.ShowScanning(path); }

void MainWindow::Treated(const PageOutcome& outcome, const Tally& counts) {
  display_.Treated(outcome, counts);
}

void MainWindow::Notice(const PageNotice& notice) { display_.Notice(notice); }

void MainWindow::ShowScanStart() {
  StatusLine.SetPanelText(0, texts::ScanStarted);
  StatusLine.SetHint(texts::HintScanStarted);
  StatusLine.SetPanelText(1, texts::Counts(0, 0, 0));
}

void MainWindow::ShowIdle() {
  StatusLine.SetPanelText(0, texts::Idle);
  StatusLine.SetHint(texts::HintIdle);
}

// The last status stays until the next scan: how the work ended, how long it took, and where
// its backups went, which a click on it opens.
void MainWindow::ShowEnd() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - scanStart_);
  std::string status = EndStatus(elapsed);
  backupFolderShown_.clear();
  if (backupsMade_) {
    backupFolderShown_ = fs::CurrentFileSystem().BackupRoot();
    // The root ends in a separator, which the folder's name does not need.
    if (backupFolderShown_.size() > 1) backupFolderShown_.pop_back();
    status += texts::BackupsIn(ShownPath(backupFolderShown_));
  }
  StatusLine.SetPanelText(0, status);
  StatusLine.SetHint(backupFolderShown_.empty()
                         ? std::string(texts::HintIdle)
                         : texts::HintOpenBackups + ShownPath(backupFolderShown_));
}

namespace {

// What the user reads when the pointer rests on a row: what happened and why.
std::string Reason(const PageNotice& notice) {
  return std::string(pagescour::texts::WhatText(notice.event)) + "：" +
         pagescour::texts::ReasonText(notice.event, notice.error);
}

// A row for a notice that leaves a folder or a page unlooked at, in red, and for what a watch
// could not see or did about it; none for the others.
std::optional<ListRow> NoticeRow(const PageNotice& notice) {
  const std::string path = ShownPath(notice.path);
  switch (notice.event) {
    case ScanEvent::WatchedFolderGone:
      return ListRow{path, {texts::WatchedFolderGone}, Red, Reason(notice)};
    case ScanEvent::WatchLimitReached:
      return ListRow{path, {texts::NotWatched}, Red, Reason(notice)};
    case ScanEvent::WatchOverflow:
      return ListRow{path, {texts::Rescanned}, std::nullopt, Reason(notice)};
    default:
      break;
  }
  if (!LeavesScanIncomplete(notice.event)) return std::nullopt;
  return ListRow{path, {texts::NotRead}, Red, Reason(notice)};
}

// The page's row, a failure in red with its reason; then a row for a backup that could not
// be made.
void AppendOutcomeRows(const PageOutcome& outcome, std::vector<ListRow>& rows) {
  std::string tip;
  for (const PageNotice& notice : outcome.notices) {
    if (notice.event == ScanEvent::BackupFailed) continue;
    tip += (tip.empty() ? "" : "\n") + Reason(notice);
  }
  const std::optional<std::uint32_t> colour =
      outcome.Failed() ? std::optional<std::uint32_t>(Red) : std::nullopt;
  rows.push_back(
      {ShownPath(outcome.path), {pagescour::texts::TreatmentText(outcome.treatment)}, colour, tip});
  for (const PageNotice& notice : outcome.notices) {
    if (notice.event != ScanEvent::BackupFailed) continue;
    rows.push_back({ShownPath(notice.path), {texts::NotBackedUp}, std::nullopt, Reason(notice)});
  }
}

}  // namespace

// Applies a batch as the calls would have one by one, but touches each control once:
// panel texts that a later call of the batch overwrites are never shown anyway.
void MainWindow::ApplyDisplayBatch(std::vector<DisplayCall>& batch) {
  std::vector<ListRow> rows;
  const std::string* scanning = nullptr;  // the last path of panel 0
  const std::string* hinted = nullptr;    // the last path of the hint
  const Tally* counts = nullptr;

  auto flush = [&] {
    ResultList.AppendRows(std::move(rows));
    rows.clear();
    // A watch's status stays while it treats what changed: it tells what is being watched.
    if (scanning && !watching_) {
      StatusLine.SetPanelText(0, texts::ScanningPrefix + ShownPath(*scanning));
    }
    if (hinted && !watching_) StatusLine.SetHint(texts::ScanningPrefix + ShownPath(*hinted));
    if (counts) {
      StatusLine.SetPanelText(
          1, restoring_ ? texts::RestoreCounts(counts->cleaned, counts->failed)
                        : texts::Counts(counts->infected, counts->cleaned, counts->failed));
    }
    scanning = hinted = nullptr;
    counts = nullptr;
  };

  for (DisplayCall& call : batch) {
    if (auto* shown = std::get_if<ScanningShown>(&call)) {
      scanning = hinted = &shown->path;
    } else if (auto* treated = std::get_if<PageTreated>(&call)) {
      AppendOutcomeRows(treated->outcome, rows);
      if (treated->outcome.treatment == Treatment::Cleaned && !treated->outcome.backup.empty()) {
        backupsMade_ = true;
      }
      scanning = &treated->outcome.path;
      counts = &treated->counts;
    } else if (auto* told = std::get_if<NoticeTold>(&call)) {
      if (std::optional<ListRow> row = NoticeRow(told->notice)) rows.push_back(std::move(*row));
    } else {
      flush();
      std::get<PostedCall>(call).call();
    }
  }
  flush();
}

}  // namespace pagescour::ui
