#pragma once

// A MainWindow on the Win32 backend in the test's own process, with scripted dialogs, read and
// driven through its real windows: messages to the controls, as the user's actions send.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/support/GatedWorkers.h"
#include "ui/MainWindow.h"
#include "ui/headless/ScriptedDialogs.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Peer.h"
#include "ui/win32/Win32StatusBar.h"

namespace pagescour::ui::testing {

// The process's one application object, made by the test program's main.
win32::Win32Application& TheApplication();

// Runs the thread's messages until done() holds or the limit passes; done()'s answer.
bool PumpUntil(const std::function<bool()>& done, unsigned limitMilliseconds = 30000);
// Runs the messages waiting now.
void Pump();

// The text of any window in UTF-8, through WM_GETTEXT, which reaches other processes' windows
// too.
std::string TextOf(HWND window);
std::string ClassOf(HWND window);
// The visible dialog (class #32770) of this thread, or nullptr.
HWND OpenDialog();
// Calls answer with the first dialog this thread opens, from within the dialog's own loop.
void AnswerDialog(std::function<void(HWND dialog)> answer);

class Win32Window {
 public:
  Win32Window();
  ~Win32Window();

  headless::ScriptedDialogs& Dialogs() { return *script_; }
  HWND Window() const { return win32::WindowOf(*form); }
  static HWND Of(const Control& control) { return win32::WindowOf(control); }
  int Scaled(int pixels) const;

  std::string PanelText(int panel) const;
  std::string Hint() const;
  int RowCount() const;
  std::string Cell(int row, int column) const;
  // Rows as "caption|result", sorted: the file system gives no order to rely on.
  std::vector<std::string> SortedRows() const;

  // Keys typed into a control, as WM_CHAR of their UTF-16 units.
  static void Type(HWND control, const std::string& text);
  static void Click(HWND button) { ::SendMessageW(button, BM_CLICK, 0, 0); }
  bool WaitForIdle() const;

  std::unique_ptr<MainWindow> form;

 private:
  headless::ScriptedDialogs* script_ = nullptr;
  std::chrono::steady_clock::time_point now_;
};

}  // namespace pagescour::ui::testing
