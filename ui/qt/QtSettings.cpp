/*
 * Keeps named yes-or-no settings in a per-user INI file, through a QSettings object made anew for
 * each call.
 */
#include "ui/qt/QtSettings.h"

#include <QSettings>
#include <QString>

namespace pagescour::ui::qt {
namespace {

QSettings UserFile() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("pagescour"),
                   QStringLiteral("pagescour"));
}

}  // namespace

std::optional<bool> QtSettingsStore::ReadFlag(const std::string& name) {
  const QVariant value = UserFile().value(QString::fromStdString(name));
  // A missing key gives an invalid variant, so the caller can tell "never set" from false.
  if (!value.isValid() || !value.canConvert<bool>()) return std::nullopt;
  return value.toBool();
}

void QtSettingsStore::WriteFlag(const std::string& name, bool value) {
  QSettings file = UserFile();
  file.setValue(QString::fromStdString(name), value);
  file.sync();
}

}  // namespace pagescour::ui::qt
