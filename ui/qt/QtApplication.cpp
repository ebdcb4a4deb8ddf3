#include "ui/qt/QtApplication.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtPeer.h"
#include "ui/qt/QtSettings.h"

// The resources live in this static library; naming their initialiser keeps the linker
// from dropping them. It must be called outside any namespace.
static void InitialisePagescourResources() { Q_INIT_RESOURCE(resources); }

namespace pagescour::ui::qt {
namespace {

// The face Debian's fonts-wqy-microhei installs; without it Qt falls back to whatever
// face has the glyphs.
QString ChineseFontFamily() {
  const QString preferred = QStringLiteral("WenQuanYi Micro Hei");
  if (QFontDatabase::families().contains(preferred)) return preferred;
  return QApplication::font().family();
}

double ScreenScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
}

}  // namespace

QtApplication::QtApplication(int& argc, char** argv)
    : Application(std::make_unique<QtDialogs>(), std::make_unique<QtSettingsStore>()),
      application_(std::make_unique<QApplication>(argc, argv)) {
  InitialisePagescourResources();
  translationLoaded_ = translator_.load(QStringLiteral("qtbase_zh_CN"),
                                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (translationLoaded_) QCoreApplication::installTranslator(&translator_);
  QApplication::setQuitOnLastWindowClosed(false);
  toolkit_ = std::make_unique<QtToolkit>(ScreenScale(), ChineseFontFamily());
}

QtApplication::~QtApplication() { QCoreApplication::removeTranslator(&translator_); }

void QtApplication::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(application_.get(), std::move(call), Qt::QueuedConnection);
}

bool QtApplication::RunLater(std::chrono::milliseconds delay, std::function<void()> call) {
  // Tied to the application object: a timer still due when it goes away never fires.
  QTimer::singleShot(delay, application_.get(), std::move(call));
  return true;
}

void QtApplication::Run(Form& mainForm) {
  mainForm.SetClosedListener([] { QCoreApplication::quit(); });
  mainForm.Show();
  if (!mainForm.Closed()) QApplication::exec();
}

void QtApplication::Beep() { QApplication::beep(); }

void QtApplication::OpenUrl(const std::string& address) {
  // Handed to the desktop's URL opener as one argument; no shell sees it.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void QtApplication::OpenFolder(const std::string& folder) {
  // The desktop's opener (xdg-open) shows a folder in the user's file browser.
  QDesktopServices::openUrl(QUrl::fromLocalFile(FromLocal(folder)));
}

void QtApplication::CopyText(const std::string& text) {
  QGuiApplication::clipboard()->setText(FromLocal(text));
}

// On Linux the task bar shows the window's caption, which the form sets to the same text.
// Qt's application display name is not used: Qt appends it to every window's caption,
// the close question's included.
void QtApplication::TitleChanged(const std::string&) {}

}  // namespace pagescour::ui::qt
