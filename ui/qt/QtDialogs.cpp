#include "ui/qt/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "ui/qt/QtPeer.h"

namespace pagescour::ui::qt {
namespace {

// Qt's folder dialog, made to return only a folder the user picked: selected or typed, or
// moved into. Its choose button, with nothing picked, would return the folder the dialog
// opened at, which the user never chose.
class FolderDialog final : public QFileDialog {
 public:
  FolderDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption) {}

  // Opens at folder; startIsChoice: the folder is the user's earlier choice.
  void Start(const QString& folder, bool startIsChoice) {
    setDirectory(folder);
    moved_ = startIsChoice;
    connect(this, &QFileDialog::directoryEntered, this, [this] { moved_ = true; });
  }

  void accept() override {
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!moved_ && name && name->text().trimmed().isEmpty()) {
      QApplication::beep();
      return;
    }
    QFileDialog::accept();
  }

 private:
  bool moved_ = false;
};

}  // namespace

Answer QtDialogs::AskOkCancel(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, FromLocal(caption), FromLocal(text),
                  QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<std::string> QtDialogs::ChooseFolder(const std::string& prompt,
                                                   const std::string& initial) {
  FolderDialog dialog(QApplication::activeWindow(), FromLocal(prompt));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // With no earlier choice, the user's own files are nearer than the root, which a slip of
  // the choose button would hand to a repair of the whole system.
  dialog.Start(initial.empty() ? QDir::homePath() : FromLocal(initial), !initial.empty());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToLocal(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

}  // namespace pagescour::ui::qt
