// The user's commands: the code box, the two start/stop buttons, closing, and the end of
// a worker.
#include <exception>

#include "engine/fs/FileSystem.h"
#include "ui/MainWindow.h"
#include "ui/ScanState.h"
#include "ui/TypedCode.h"
#include "ui/WindowTexts.h"

namespace pagescour::ui {

void MainWindow::CodeBoxChange() {
  const bool haveCode = !CodeBox.Text().empty();
  FolderButton.SetEnabled(haveCode);
  FullDiskButton.SetEnabled(haveCode);
}

void MainWindow::FullDiskButtonClick() {
  if (FullDiskButton.Caption() != texts::FullDiskIdle) {
    StopScan(FullDiskButton, texts::FullDiskIdle);
    return;
  }
  if (RefusedWhileWorkerPending(FullDiskButton)) return;
  StartScan(ScanKind::FullDisk, FullDiskButton, FolderButton);
}

void MainWindow::FolderButtonClick() {
  if (FolderButton.Caption() != texts::ChosenFolderIdle) {
    StopScan(FolderButton, texts::ChosenFolderIdle);
    return;
  }
  if (RefusedWhileWorkerPending(FolderButton)) return;
  if (!ChooseFolderToScan()) return;
  StartScan(ScanKind::ChosenFolder, FolderButton, FullDiskButton);
}

// A click that ends in a repair of every page on the machine must not come from a slip: a
// folder that is the whole file system is asked about once more, and kept only on OK.
bool MainWindow::ChooseFolderToScan() {
  ScanState& state = TheScanState();
  std::string folder = state.ChosenFolder;
  if (!SelectDirectory(App().UserDialogs(), texts::FolderPrompt, folder)) {
    state.ChosenFolder = folder;  // emptied when it named no folder any more
    return false;
  }
  if (fs::IsWholeFileSystem(fs::CurrentFileSystem(), folder) &&
      App().MessageBox(texts::WholeFileSystemQuestion, texts::QuestionCaption) != Answer::Ok) {
    return false;
  }
  state.ChosenFolder = folder;
  return true;
}

// The code box enables both start buttons, also while an earlier worker is still running
// or stopping. Its scan state is shared, so a start then is refused: the button greys out
// with a beep until that worker's end enables it again.
bool MainWindow::RefusedWhileWorkerPending(Button& clicked) {
  if (!worker_) return false;
  App().Beep();
  clicked.SetEnabled(false);
  return true;
}

void MainWindow::StartScan(ScanKind kind, Button& own, Button& other) {
  ScanState& state = TheScanState();
  state.CodeToRemove = CodeFromTyped(CodeBox.Text());
  state.ScanDone = false;
  state.ResetCounts();

  own.SetCaption(texts::Stop);
  ShowScanStart();
  other.SetEnabled(false);

  state.ScanActive = true;
  try {
    ScanOptions options = OptionsForCodes({state.CodeToRemove});
    options.backup = [this] { return BackupWanted(); };
    options.threads = state.ScanThreads;
    worker_ = makeWorker_(
        kind, display_, [this] { ScanThreadEnded(); },
        ScanJob{std::move(options), *this, ScanRun{state.ScanActive, state.ScanDone, state},
                state.ChosenFolder});
  } catch (const std::exception&) {
    state.ScanActive = false;
    state.ScanDone = true;
    ScanThreadEnded();
  }
}

void MainWindow::StopScan(Button& own, const std::string& idleCaption) {
  TheScanState().ScanActive = false;
  own.SetCaption(idleCaption);
  own.SetEnabled(false);
}

void MainWindow::ScanThreadEnded() {
  // The body has ended and this was its last post, so the wait is short.
  if (worker_) worker_->WaitFor();
  worker_.reset();

  const bool hadCode = !TheScanState().CodeToRemove.empty();
  FullDiskButton.SetCaption(texts::FullDiskIdle);
  if (hadCode) FullDiskButton.SetEnabled(true);
  FolderButton.SetCaption(texts::ChosenFolderIdle);
  if (hadCode) FolderButton.SetEnabled(true);
  ShowIdle();

  if (TheScanState().CloseRequested) Close();
}

void MainWindow::FormCloseQuery(bool& CanClose) {
  ScanState& state = TheScanState();
  if (state.ScanDone) {
    CanClose = true;
    return;
  }
  CanClose = false;
  if (App().MessageBox(texts::CloseQuestion, texts::QuestionCaption) != Answer::Ok) return;
  state.CloseRequested = true;
  state.ScanActive = false;
  // The worker may have ended while the question was open.
  if (state.ScanDone) CanClose = true;
}

}  // namespace pagescour::ui
