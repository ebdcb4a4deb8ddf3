// The result list's context menu and the status bar's clicks: checking or restoring a folder,
// copying and exporting rows, finding the next red row, opening the backups.
#include <algorithm>

#include "ui/ListExport.h"
#include "ui/MainWindow.h"
#include "ui/ShownPath.h"
#include "ui/WindowTexts.h"

namespace pagescour::ui {

// Work from the menu starts as a folder scan does, its button turned into the stop button:
// only when no worker is pending and there is a code, after the multi-line question and the
// folder dialog.
bool MainWindow::ReadyForMenuWork(const char* prompt) {
  if (worker_ || CodeBox.Text().empty() || FolderButton.Caption() != texts::ChosenFolderIdle) {
    App().Beep();
    return false;
  }
  return MultiLineCodeConfirmed() && ChooseFolderToScan(prompt);
}

void MainWindow::CheckOnlyClick() {
  if (!ReadyForMenuWork(texts::CheckFolderPrompt)) return;
  StartScan(ScanKind::ChosenFolder, FolderButton, FullDiskButton, Changes::None);
}

void MainWindow::RestoreClick() {
  if (!ReadyForMenuWork(texts::RestoreFolderPrompt)) return;
  StartScan(ScanKind::Restore, FolderButton, FullDiskButton);
}

void MainWindow::CopyClick() {
  std::vector<ListRow> selected;
  for (std::size_t row : ResultList.SelectedRows()) selected.push_back(ResultList.Rows().at(row));
  if (selected.empty()) return;
  App().CopyText(TabSeparatedRows(selected));
}

void MainWindow::ExportClick() {
  const std::optional<std::string> file =
      App().UserDialogs().ChooseSaveFile(texts::ExportPrompt, texts::ExportName);
  if (!file) return;
  const std::vector<ListRow>& rows = ResultList.Rows();
  const bool written =
      WriteWholeFile(*file, IsCsvName(*file) ? CsvRows(rows) : TabSeparatedRows(rows));
  // Shown where the last status stands; the next scan replaces it.
  StatusLine.SetPanelText(
      0, written ? texts::Exported(ShownPath(*file)) : texts::ExportFailed(ShownPath(*file)));
  backupFolderShown_.clear();
}

void MainWindow::StatusLinePanelClick(std::size_t panel) {
  if (panel == 1) {
    SelectNextFailure();
  } else if (panel == 0 && !backupFolderShown_.empty()) {
    App().OpenFolder(backupFolderShown_);
  }
}

bool MainWindow::SelectNextFailure() {
  const std::vector<ListRow>& rows = ResultList.Rows();
  if (rows.empty()) return false;
  const std::vector<std::size_t> selected = ResultList.SelectedRows();
  const std::size_t start = selected.empty() ? 0 : selected.front() + 1;
  for (std::size_t step = 0; step < rows.size(); ++step) {
    const std::size_t row = (start + step) % rows.size();
    if (rows[row].color == Red) {
      ResultList.SelectRows({row});
      return true;
    }
  }
  return false;
}

}  // namespace pagescour::ui
