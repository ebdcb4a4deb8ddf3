#include "ui/qt/QtDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>
#include <system_error>

#include "ui/ShownPath.h"
#include "ui/qt/QtPeer.h"

namespace pagescour::ui::qt {
namespace {

// Qt's folder dialog, made to return only a folder the user picked: selected or typed, or
// moved into. Its choose button, with nothing picked, would return the folder the dialog
// opened at, which the user never chose. Qt lists no folder whose name is not UTF-8; such a
// folder is reached by its path typed as the window's rows show it: with escapes (\xHH), or
// decoded from GB18030 with " [GB18030]" after it.
class FolderDialog final : public QFileDialog {
 public:
  FolderDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption) {}

  // Opens at folder; startIsChoice: the folder is the user's earlier choice.
  void Start(const QString& folder, bool startIsChoice) {
    setDirectory(folder);
    moved_ = startIsChoice;
    connect(this, &QFileDialog::directoryEntered, this, [this] { moved_ = true; });
    if (QLineEdit* name = NameField()) {
      // Qt greys out its choose button for a name it cannot find, which a GB18030 name shown
      // decoded is; this runs after Qt's own check.
      connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.trimmed().endsWith(GbMark())) return;
        if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
          if (QPushButton* choose = buttons->button(QDialogButtonBox::Open)) {
            choose->setEnabled(true);
          }
        }
      });
      name->setPlaceholderText(
          QStringLiteral("名称不是 UTF-8 的文件夹不在列表中：请按结果列表的写法输入其路径"
                         "（字节写作 \\xHH，或 GB18030 名称后加 [GB18030]）"));
    }
  }

  // The folder typed with escapes, when that was the choice.
  const std::optional<std::string>& EscapedChoice() const { return escapedChoice_; }

  void accept() override {
    const QLineEdit* name = NameField();
    const QString typed = name ? name->text().trimmed() : QString();
    if (!moved_ && typed.isEmpty()) {
      QApplication::beep();
      return;
    }
    // A name as the window's rows show it: escaped bytes, or decoded from GB18030 and marked.
    if (typed.contains(QLatin1Char('\\')) || typed.endsWith(GbMark())) {
      AcceptEscaped(typed);
      return;
    }
    QFileDialog::accept();
  }

 private:
  static QString GbMark() { return QStringLiteral(" [GB18030]"); }
  QLineEdit* NameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

  void AcceptEscaped(const QString& typed) {
    std::optional<std::string> path = PathFromShown(ToLocal(typed));
    if (path && !path->starts_with('/')) *path = ToLocal(directory().absolutePath()) + "/" + *path;
    std::error_code error;
    if (!path || !std::filesystem::is_directory(*path, error)) {
      QApplication::beep();
      return;
    }
    escapedChoice_ = path;
    QDialog::accept();
  }

  bool moved_ = false;
  std::optional<std::string> escapedChoice_;
};

// The dialog's folder list in Chinese whatever the process's locale: Qt names a folder's
// type in English and writes its date in the system locale's form, which under the C locale
// is English too. The date column is made as wide as its dates.
class ChineseFolderList final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) {
      return QIdentityProxyModel::data(index, role);
    }
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case TypeColumn:
        if (files->isDir(source)) return QStringLiteral("文件夹");
        break;
      case DateColumn:
        return QLocale(QLocale::Chinese, QLocale::China)
            .toString(files->lastModified(source), QStringLiteral("yyyy/M/d H:mm"));
      default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
  }

  // The columns of Qt's file system model: name, size, type, date modified.
  static constexpr int TypeColumn = 2;
  static constexpr int DateColumn = 3;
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
  dialog.setProxyModel(new ChineseFolderList(&dialog));
  if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    list->header()->setSectionResizeMode(ChineseFolderList::DateColumn,
                                         QHeaderView::ResizeToContents);
  }
  // With no earlier choice, the user's own files are nearer than the root, which a slip of
  // the choose button would hand to a repair of the whole system.
  dialog.Start(initial.empty() ? QDir::homePath() : FromLocal(initial), !initial.empty());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (dialog.EscapedChoice()) return dialog.EscapedChoice();
  if (dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToLocal(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

std::optional<std::string> QtDialogs::ChooseSaveFile(const std::string& prompt,
                                                     const std::string& suggestedName) {
  QFileDialog dialog(QApplication::activeWindow(), FromLocal(prompt));
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  dialog.setOptions(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QString csv = QStringLiteral("CSV (*.csv)");
  dialog.setNameFilters({csv, QStringLiteral("文本 (*.txt)")});
  // A name typed without an extension gets the chosen type's.
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog, [&dialog, csv](const QString& filter) {
        dialog.setDefaultSuffix(filter == csv ? QStringLiteral("csv") : QStringLiteral("txt"));
      });
  dialog.setDirectory(QDir::homePath());
  dialog.selectFile(FromLocal(suggestedName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToLocal(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

}  // namespace pagescour::ui::qt
