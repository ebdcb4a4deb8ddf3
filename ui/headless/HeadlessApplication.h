#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ui/headless/ScriptedDialogs.h"
#include "ui/layer/Application.h"
#include "workers/CallQueue.h"

namespace pagescour::ui::headless {

// An application without a display: controls keep their state and nothing else, dialogs
// answer from a script, and the message loop is whatever the caller runs, posted call by
// posted call. For tests.
class HeadlessApplication final : public Application {
 public:
  HeadlessApplication();
  ~HeadlessApplication() override;

  Toolkit& Widgets() override;
  ScriptedDialogs& Script() { return *script_; }

  void Post(std::function<void()> call) override;
  // Runs posted calls, including those they post, until none is waiting; the count run.
  std::size_t ProcessPostedCalls();
  // Runs posted calls as they arrive until done() holds or the time is up; done()'s answer.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Shows the form and runs posted calls until it has closed.
  void Run(Form& mainForm) override;

  void Beep() override { ++beeps_; }
  void OpenUrl(const std::string& address) override { openedUrls_.push_back(address); }
  void OpenFolder(const std::string& folder) override { openedFolders_.push_back(folder); }
  void CopyText(const std::string& text) override { clipboard_ = text; }
  std::size_t Beeps() const { return beeps_; }
  const std::vector<std::string>& OpenedFolders() const { return openedFolders_; }
  const std::string& Clipboard() const { return clipboard_; }
  const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

 protected:
  void TitleChanged(const std::string&) override {}

 private:
  ScriptedDialogs* script_;
  CallQueue calls_;
  std::size_t beeps_ = 0;
  std::vector<std::string> openedUrls_;
  std::vector<std::string> openedFolders_;
  std::string clipboard_;
};

}  // namespace pagescour::ui::headless
