// The window's watch: what the status says while the watch waits for changes and how a
// watch that ended by itself is told.
#include "texts/Reasons.h"
#include "ui/MainWindow.h"
#include "ui/ShownPath.h"
#include "ui/WindowTexts.h"

namespace pagescour::ui {

// On the worker's thread: shown in the order of the rows before it.
void MainWindow::WatchStarted(const std::vector<std::string>& folders) {
  display_.Post([this, folders] { ShowWatching(folders); });
}

// A folder is named in full; every drive in short, the drives themselves in the hint.
void MainWindow::ShowWatching(const std::vector<std::string>& folders) {
  // A stop asked for as the scan ended: the end's status comes next.
  if (stopRequested_) return;
  watching_ = true;
  std::string named;
  for (const std::string& folder : folders) {
    named += (named.empty() ? "" : "、") + ShownPath(folder);
  }
  StatusLine.SetPanelText(0,
                          texts::WatchingPrefix + (watchingAllDrives_ ? texts::AllDrives : named));
  StatusLine.SetHint(texts::WatchingPrefix + named);
}

std::string MainWindow::EndStatus(std::chrono::milliseconds elapsed) const {
  if (stopRequested_) return texts::Stopped(elapsed);
  if (watchEnd_ && watchEnd_->reason == WatchEnd::Reason::NoFolderLeft) {
    return texts::WatchEndedNoFolder(elapsed);
  }
  if (watchEnd_ && watchEnd_->reason == WatchEnd::Reason::NotWatched) {
    return texts::WatchFailed(pagescour::texts::SystemReason(watchEnd_->error), elapsed);
  }
  return texts::Finished(elapsed);
}

}  // namespace pagescour::ui
