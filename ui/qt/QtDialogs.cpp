#include "ui/qt/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/qt/QtPeer.h"

namespace pagescour::ui::qt {

Answer QtDialogs::AskOkCancel(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, FromLocal(caption), FromLocal(text),
                  QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<std::string> QtDialogs::ChooseFolder(const std::string& prompt,
                                                   const std::string& initial) {
  QFileDialog dialog(QApplication::activeWindow(), FromLocal(prompt));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Opened in the folder to preselect, the dialog's answer is that folder unless the user
  // moves; with none, it opens at the root so every mounted file system is in reach.
  dialog.setDirectory(initial.empty() ? QDir::rootPath() : FromLocal(initial));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToLocal(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

}  // namespace pagescour::ui::qt
