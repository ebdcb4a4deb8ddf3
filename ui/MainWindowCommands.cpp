// The user's commands: the code box, the two start/stop buttons, closing, and the end of
// a worker.
#include <exception>

#include "engine/fs/FileSystem.h"
#include "ui/MainWindow.h"
#include "ui/ScanState.h"
#include "ui/TypedCode.h"
#include "ui/WindowTexts.h"
#include "ui/layer/LineMarks.h"
#include "workers/WatchThread.h"

namespace pagescour::ui {
namespace {

// The text one line under another, each after its number, as it will be searched.
std::string NumberedLines(const std::string& text) {
  std::string numbered;
  int number = 1;
  numbered += "1  ";
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (text[at] == '\r' || text[at] == '\n') {
      numbered += "\n" + std::to_string(++number) + "  ";
    } else {
      numbered += text[at];
    }
  }
  return numbered;
}

}  // namespace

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
  if (!MultiLineCodeConfirmed()) return;
  StartScan(WatchBox.Checked() ? ScanKind::FullDiskWatch : ScanKind::FullDisk, FullDiskButton,
            FolderButton);
}

void MainWindow::FolderButtonClick() {
  if (FolderButton.Caption() != texts::ChosenFolderIdle) {
    StopScan(FolderButton, texts::ChosenFolderIdle);
    return;
  }
  if (RefusedWhileWorkerPending(FolderButton)) return;
  if (!MultiLineCodeConfirmed()) return;
  if (!ChooseFolderToScan(texts::FolderPrompt)) return;
  StartScan(WatchBox.Checked() ? ScanKind::ChosenFolderWatch : ScanKind::ChosenFolder, FolderButton,
            FullDiskButton);
}

// A click that ends in a repair of every page on the machine must not come from a slip: a
// folder that is the whole file system is asked about once more, and kept only on OK.
bool MainWindow::ChooseFolderToScan(const char* prompt) {
  ScanState& state = TheScanState();
  std::string folder = state.ChosenFolder;
  if (!SelectDirectory(App().UserDialogs(), prompt, folder)) {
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

// A code of several lines is searched exactly as it stands, line by line: before its first
// scan the user sees it so, and the scan starts only on OK.
bool MainWindow::MultiLineCodeConfirmed() {
  const std::string& code = CodeBox.Text();
  if (!HasLineBreak(code) || code == confirmedCode_) return true;
  const std::string question =
      std::string(texts::MultiLineCodeQuestion) + "\n\n" + NumberedLines(code);
  if (App().MessageBox(question, texts::QuestionCaption) != Answer::Ok) return false;
  confirmedCode_ = code;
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

void MainWindow::StartScan(ScanKind kind, Button& own, Button& other, Changes changes) {
  ScanState& state = TheScanState();
  state.CodeToRemove = CodeBox.Text();
  state.ScanDone = false;
  state.ResetCounts();
  scanStart_ = clock_();
  stopRequested_ = false;
  restoring_ = kind == ScanKind::Restore;
  backupsMade_ = false;
  backupFolderShown_.clear();  // the last status that named it is replaced now
  watchingAllDrives_ = kind == ScanKind::FullDiskWatch;
  watching_ = false;
  watchEnd_.reset();

  own.SetCaption(texts::Stop);
  // The choice is read at the start; changed meanwhile it would promise what the work ignores.
  WatchBox.SetEnabled(false);
  ShowScanStart();
  other.SetEnabled(false);

  state.ScanActive = true;
  try {
    ScanOptions options = OptionsForCodes(CodesFromTyped(state.CodeToRemove));
    options.dryRun = changes == Changes::None;
    options.backup = [this] { return BackupWanted(); };
    options.threads = state.ScanThreads;
    worker_ = makeWorker_(
        kind, display_, [this] { ScanThreadEnded(); },
        ScanJob{std::move(options), *this, ScanRun{state.ScanActive, state.ScanDone, state},
                state.ChosenFolder});
  } catch (const std::exception&) {
    stopRequested_ = true;
    state.ScanActive = false;
    state.ScanDone = true;
    ScanThreadEnded();
    // Nothing ran, so there is no time to tell.
    ShowIdle();
  }
}

void MainWindow::StopScan(Button& own, const std::string& idleCaption) {
  stopRequested_ = true;
  TheScanState().ScanActive = false;
  own.SetCaption(idleCaption);
  own.SetEnabled(false);
}

void MainWindow::ScanThreadEnded() {
  // The body has ended and this was its last post, so the wait is short.
  if (worker_) worker_->WaitFor();
  if (const auto* watch = dynamic_cast<const WatchThread*>(worker_.get())) {
    watchEnd_ = watch->End();
  }
  worker_.reset();
  watching_ = false;
  WatchBox.SetEnabled(true);

  const bool hadCode = !TheScanState().CodeToRemove.empty();
  FullDiskButton.SetCaption(texts::FullDiskIdle);
  if (hadCode) FullDiskButton.SetEnabled(true);
  FolderButton.SetCaption(texts::ChosenFolderIdle);
  if (hadCode) FolderButton.SetEnabled(true);
  ShowEnd();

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
  stopRequested_ = true;
  state.ScanActive = false;
  // The worker may have ended while the question was open.
  if (state.ScanDone) CanClose = true;
}

}  // namespace pagescour::ui
