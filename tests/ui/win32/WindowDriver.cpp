/*
 * Runs a real window inside the test's own thread, so nothing happens on screen unless that thread
 * dispatches messages. The wait helpers therefore pump the queue between checks, and a modal
 * dialog is answered from a thread timer, since the code that opened it is blocked. Win32Window
 * installs scripted dialogs and in-memory settings in the shared application, creates and shows
 * the form, then reads its controls by window messages. main makes that application before the
 * tests run.
 */
#include "tests/ui/win32/WindowDriver.h"

#include <algorithm>

#include "ui/win32/Win32Text.h"

namespace pagescour::ui::testing {

// Pumps before each check, so done() sees the effect of messages already queued, and even a limit
// of 0 gives one pump and one check. The wait wakes on new input or after at most 20 ms, which
// catches a condition that changes without a message.
bool PumpUntil(const std::function<bool()>& done, unsigned limitMilliseconds) {
  const ULONGLONG deadline = ::GetTickCount64() + limitMilliseconds;
  for (;;) {
    Pump();
    if (done()) return true;
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20)),
                                QS_ALLINPUT);
  }
}

void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

std::string TextOf(HWND window) {
  wchar_t text[4096] = {};
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 5000, &length)) {
    return "<no answer>";
  }
  // Clamping to 4095 keeps the view inside the buffer whatever length the window reports.
  return win32::Narrow(std::wstring_view(text, std::min<std::size_t>(length, std::size(text) - 1)));
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

namespace {

// Window callbacks are stdcall functions on i686, which lambdas do not convert to.
BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM result) {
  // TRUE continues the enumeration; FALSE ends it at the first match.
  if (ClassOf(window) != "#32770" || !::IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(result) = window;
  return FALSE;
}

std::function<void(HWND)> pendingAnswer;

void CALLBACK AnswerWhenShown(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = OpenDialog();
  if (!dialog || !pendingAnswer) return;
  ::KillTimer(nullptr, timer);
  // The slot is emptied before the call because the answer may pump messages or arm the next
  // AnswerDialog, whose callback must not be wiped afterwards.
  std::function<void(HWND)> answer = std::move(pendingAnswer);
  pendingAnswer = nullptr;
  answer(dialog);
}

}  // namespace

HWND OpenDialog() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

void AnswerDialog(std::function<void(HWND dialog)> answer) {
  // There is one slot: arming again before a dialog appears replaces the earlier answer.
  pendingAnswer = std::move(answer);
  // A thread timer: the dialog's modal loop dispatches it.
  ::SetTimer(nullptr, 0, 50, AnswerWhenShown);
}

Win32Window::Win32Window() {
  ResetScanState();
  auto dialogs = std::make_unique<headless::ScriptedDialogs>();
  script_ = dialogs.get();
  TheApplication().SetDialogs(std::move(dialogs));
  // The registry's choices are the user's, not the tests'.
  TheApplication().SetSettings(std::make_unique<MemorySettings>());
  form = TheApplication().CreateForm<MainWindow>();
  // Every reading of the clock is a step later: a scan started and ended takes one step.
  form->SetClock([this] { return now_ += std::chrono::milliseconds(1500); });
  form->Show();
  Pump();
}

Win32Window::~Win32Window() {
  // The form's clock captures this and advances now_, which is declared after form and would be
  // destroyed first; resetting here ends the form while now_ still lives.
  form.reset();
  Pump();
}

int Win32Window::Scaled(int pixels) const {
  return static_cast<win32::Win32Toolkit&>(TheApplication().Widgets()).Scaled(pixels);
}

std::string Win32Window::PanelText(int panel) const {
  wchar_t text[4096] = {};
  ::SendMessageW(Of(form->StatusLine), SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(text));
  return win32::Narrow(text);
}

std::string Win32Window::Hint() const {
  auto* peer = dynamic_cast<win32::Win32StatusBarPeer*>(form->StatusLine.Peer());
  wchar_t text[4096] = {};
  TTTOOLINFOW tool{};
  // The V2 size omits the last field, which common controls before version 6 reject.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = ::GetParent(Of(form->StatusLine));
  tool.uId = reinterpret_cast<UINT_PTR>(Of(form->StatusLine));
  tool.lpszText = text;
  ::SendMessageW(peer->HintWindow(), TTM_GETTEXTW, std::size(text),
                 reinterpret_cast<LPARAM>(&tool));
  return win32::Narrow(text);
}

int Win32Window::RowCount() const {
  return static_cast<int>(::SendMessageW(Of(form->ResultList), LVM_GETITEMCOUNT, 0, 0));
}

std::string Win32Window::Cell(int row, int column) const {
  wchar_t text[1024] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = std::size(text);
  ::SendMessageW(Of(form->ResultList), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return win32::Narrow(text);
}

std::vector<std::string> Win32Window::SortedRows() const {
  std::vector<std::string> rows;
  for (int row = 0; row < RowCount(); ++row) rows.push_back(Cell(row, 0) + "|" + Cell(row, 1));
  std::sort(rows.begin(), rows.end());
  return rows;
}

void Win32Window::Type(HWND control, const std::string& text) {
  for (const wchar_t key : win32::Wide(text)) ::SendMessageW(control, WM_CHAR, key, 1);
}

bool Win32Window::WaitForIdle() const {
  // Captions are compared in the control layer, without the "(&F)" suffix the real button shows.
  // Both must be back and the worker gone; false means 30 seconds passed.
  return PumpUntil([this] {
    return !form->WorkerPending() && form->FolderButton.Caption() == "扫描特定路径" &&
           form->FullDiskButton.Caption() == "全盘扫描";
  });
}

}  // namespace pagescour::ui::testing

namespace {
pagescour::ui::win32::Win32Application* theApplication = nullptr;
}  // namespace

pagescour::ui::win32::Win32Application& pagescour::ui::testing::TheApplication() {
  // Valid only once main has set the pointer, so static initialisers must not call this.
  return *theApplication;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  pagescour::ui::win32::Win32Application application;
  theApplication = &application;
  return RUN_ALL_TESTS();
}
