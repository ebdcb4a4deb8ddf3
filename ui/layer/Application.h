#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ui/layer/Dialogs.h"
#include "ui/layer/Form.h"
#include "ui/layer/Settings.h"
#include "ui/layer/Toolkit.h"
#include "workers/DisplayThread.h"

namespace pagescour::ui {

// The application object of one backend: its title, its dialogs, its message loop and an
// ordered post of calls to the UI thread (Post, safe from any thread).
class Application : public DisplayThread {
 public:
  ~Application() override = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The text a task bar shows for the program.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);

  Dialogs& UserDialogs() { return *dialogs_; }
  // Tests put in dialogs that answer from a script.
  void SetDialogs(std::unique_ptr<Dialogs> dialogs) { dialogs_ = std::move(dialogs); }
  // Where the user's lasting choices are kept.
  SettingsStore& UserSettings() { return *settings_; }
  // Tests put in a store of their own.
  void SetSettings(std::unique_ptr<SettingsStore> settings) { settings_ = std::move(settings); }
  Answer MessageBox(const std::string& text, const std::string& caption) {
    return dialogs_->AskOkCancel(text, caption);
  }

  virtual Toolkit& Widgets() = 0;

  // Makes a form and runs its creation handler, before anything shows it.
  template <typename FormClass>
  std::unique_ptr<FormClass> CreateForm() {
    auto form = std::make_unique<FormClass>(*this);
    form->Created();
    return form;
  }

  // Shows the main form and runs the message loop until that form has closed.
  virtual void Run(Form& mainForm) = 0;

  // Runs call on the UI thread once delay has passed; only from the UI thread. False, the
  // call dropped, where the backend keeps no timers.
  virtual bool RunLater(std::chrono::milliseconds delay, std::function<void()> call);

  // A short sound that tells the user an action was refused.
  virtual void Beep() = 0;
  // Opens the address in the user's web browser; the outcome is not reported.
  virtual void OpenUrl(const std::string& address) = 0;
  // Opens the folder (a path as the engine names it) in the system's file browser; the
  // outcome is not reported.
  virtual void OpenFolder(const std::string& folder) = 0;
  // Puts the text (UTF-8) on the clipboard as the user's copy would.
  virtual void CopyText(const std::string& text) = 0;

 protected:
  explicit Application(std::unique_ptr<Dialogs> dialogs,
                       std::unique_ptr<SettingsStore> settings = std::make_unique<MemorySettings>())
      : dialogs_(std::move(dialogs)), settings_(std::move(settings)) {}
  virtual void TitleChanged(const std::string& title) = 0;

 private:
  std::string title_;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<SettingsStore> settings_;
};

}  // namespace pagescour::ui
