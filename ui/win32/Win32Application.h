#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ui/layer/Application.h"
#include "ui/win32/Win32Toolkit.h"
#include "ui/win32/Win32Window.h"

namespace pagescour::ui::win32 {

// The command line that opens address with the system's file browser, the address quoted
// as its one argument; empty when the address cannot be quoted (it holds a quote).
std::string ExplorerCommandLine(const std::string& address);

// The address as it is when it has a scheme ("https://", "file://"); else the file of that
// name in the running program's folder, where the banner's page is installed.
std::string AddressBesideProgram(const std::string& address);

// The application object on Win32: one per process, made on the thread that runs the
// windows. Posted calls reach that thread through a message-only window.
class Win32Application final : public Application {
 public:
  Win32Application();
  ~Win32Application() override;

  Toolkit& Widgets() override { return *toolkit_; }
  // Any thread; calls run on the UI thread in the order they were posted, from whatever
  // message loop it is in, modal ones included.
  void Post(std::function<void()> call) override;
  // A timer message of the call window: it comes after input and painting, never before.
  bool RunLater(std::chrono::milliseconds delay, std::function<void()> call) override;
  void Run(Form& mainForm) override;
  void Beep() override;
  // WinExec of explorer.exe with the address: the program's one use of the shell.
  void OpenUrl(const std::string& address) override;
  // ShellExecuteW's "open" of the folder: the system's file browser shows it.
  void OpenFolder(const std::string& folder) override;
  // As CF_UNICODETEXT, its lines ended by CRLF as Windows programs expect them.
  void CopyText(const std::string& text) override;

  // The first form made is the main window; it owns the dialogs.
  void FormCreated(HWND window);
  HWND MainWindow() const { return mainWindow_; }
  // Tests put in a runner that records the command line instead of starting it.
  void SetShellRunner(std::function<void(const std::string&)> runner) {
    shellRunner_ = std::move(runner);
  }
  // Tests put in an opener that records the folder instead of showing it.
  void SetFolderOpener(std::function<void(const std::string&)> opener) {
    folderOpener_ = std::move(opener);
  }

 protected:
  // The task bar shows the main window's caption, which the form sets to the same text.
  void TitleChanged(const std::string&) override {}

 private:
  struct ComApartment {
    ComApartment();
    ~ComApartment();
    HRESULT result;
  };
  void RunPostedCalls();
  // Asks for the next posted call: at once, or after input and painting where calls have
  // kept the thread busy.
  bool WakeUpForNextCall();
  void TimerFired(UINT_PTR timer);

  ComApartment com_;
  std::unique_ptr<Win32Toolkit> toolkit_;
  UniqueWindow callWindow_;
  MessageHandler callHandler_;
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
  bool wakeUpPosted_ = false;
  // When the calls run back to back began: they give way to input after a while.
  ULONGLONG callsBusySince_ = 0;
  UINT_PTR lastTimer_ = 1;  // 1 is the wake-up's own timer
  std::map<UINT_PTR, std::function<void()>> timers_;
  HWND mainWindow_ = nullptr;
  std::function<void(const std::string&)> shellRunner_;
  std::function<void(const std::string&)> folderOpener_;
};

}  // namespace pagescour::ui::win32
