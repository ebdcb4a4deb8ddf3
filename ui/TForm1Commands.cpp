// The user's commands: the code box, the two start/stop buttons, closing, and the end of
// a worker.
#include <exception>

#include "engine/state/ScanState.h"
#include "ui/TForm1.h"
#include "ui/TypedCode.h"
#include "ui/WindowTexts.h"

namespace pagescour::ui {

void TForm1::Edit1Change() {
  const bool haveCode = !Edit1.Text().empty();
  Button1.SetEnabled(haveCode);
  Button3.SetEnabled(haveCode);
}

void TForm1::Button3Click() {
  if (Button3.Caption() != texts::FullDiskIdle) {
    StopScan(Button3, texts::FullDiskIdle);
    return;
  }
  if (RefusedWhileWorkerPending(Button3)) return;
  StartScan(ScanKind::FullDisk, Button3, Button1);
}

void TForm1::Button1Click() {
  if (Button1.Caption() != texts::ChosenFolderIdle) {
    StopScan(Button1, texts::ChosenFolderIdle);
    return;
  }
  if (RefusedWhileWorkerPending(Button1)) return;
  if (!ChooseFolderToScan()) return;
  StartScan(ScanKind::ChosenFolder, Button1, Button3);
}

// A click that ends in a repair of every page on the machine must not come from a slip: a
// folder that is the whole file system is asked about once more, and kept only on OK.
bool TForm1::ChooseFolderToScan() {
  ScanState& state = TheScanState();
  std::string folder = state.ChosenFolder;
  if (!SelectDirectory(App().UserDialogs(), texts::FolderPrompt, folder)) {
    state.ChosenFolder = folder;  // emptied when it named no folder any more
    return false;
  }
  if (IsWholeFileSystem(folder) &&
      App().MessageBox(texts::WholeFileSystemQuestion, texts::QuestionCaption) != Answer::Ok) {
    return false;
  }
  state.ChosenFolder = folder;
  return true;
}

// The code box enables both start buttons, also while an earlier worker is still running
// or stopping. Its scan state is shared, so a start then is refused: the button greys out
// with a beep until that worker's end enables it again.
bool TForm1::RefusedWhileWorkerPending(Button& clicked) {
  if (!worker_) return false;
  App().Beep();
  clicked.SetEnabled(false);
  return true;
}

void TForm1::StartScan(ScanKind kind, Button& own, Button& other) {
  ScanState& state = TheScanState();
  state.CodeToRemove = CodeFromTyped(Edit1.Text());
  state.ScanDone = false;
  state.ResetCounts();

  own.SetCaption(texts::Stop);
  ShowScanStart();
  other.SetEnabled(false);

  state.ScanActive = true;
  try {
    worker_ = makeWorker_(
        kind, display_, [this] { threadterminate(); }, *this);
  } catch (const std::exception&) {
    state.ScanActive = false;
    state.ScanDone = true;
    threadterminate();
  }
}

void TForm1::StopScan(Button& own, const std::string& idleCaption) {
  TheScanState().ScanActive = false;
  own.SetCaption(idleCaption);
  own.SetEnabled(false);
}

void TForm1::threadterminate() {
  // The body has ended and this was its last post, so the wait is short.
  if (worker_) worker_->WaitFor();
  worker_.reset();

  const bool hadCode = !TheScanState().CodeToRemove.empty();
  Button3.SetCaption(texts::FullDiskIdle);
  if (hadCode) Button3.SetEnabled(true);
  Button1.SetCaption(texts::ChosenFolderIdle);
  if (hadCode) Button1.SetEnabled(true);
  ShowIdle();

  if (TheScanState().CloseRequested) Close();
}

void TForm1::FormCloseQuery(bool& CanClose) {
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
