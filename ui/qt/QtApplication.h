#pragma once

#include <QApplication>
#include <QTranslator>
#include <memory>

#include "ui/layer/Application.h"
#include "ui/qt/QtToolkit.h"

namespace pagescour::ui::qt {

// The application object on Qt Widgets: one per process. Loads Qt's own Chinese
// translation (OK, Cancel and the folder dialog's texts) and a font with Chinese glyphs.
class QtApplication final : public Application {
 public:
  QtApplication(int& argc, char** argv);
  ~QtApplication() override;

  Toolkit& Widgets() override { return *toolkit_; }
  // Queued to the UI thread's event loop; calls from one thread keep their order.
  void Post(std::function<void()> call) override;
  bool RunLater(std::chrono::milliseconds delay, std::function<void()> call) override;
  void Run(Form& mainForm) override;
  void Beep() override;
  void OpenUrl(const std::string& address) override;
  void OpenFolder(const std::string& folder) override;
  void CopyText(const std::string& text) override;

  // Whether Qt's Chinese texts were found and installed.
  bool TranslationLoaded() const { return translationLoaded_; }

 protected:
  void TitleChanged(const std::string& title) override;

 private:
  std::unique_ptr<QApplication> application_;
  QTranslator translator_;
  bool translationLoaded_ = false;
  std::unique_ptr<QtToolkit> toolkit_;
};

}  // namespace pagescour::ui::qt
