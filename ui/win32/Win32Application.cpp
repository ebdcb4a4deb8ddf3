#include "ui/win32/Win32Application.h"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "ui/win32/Win32Dialogs.h"
#include "ui/win32/Win32Peer.h"
#include "ui/win32/Win32Settings.h"
#include "ui/win32/Win32Text.h"

namespace pagescour::ui::win32 {
namespace {

constexpr UINT PostedCallsMessage = WM_APP + 1;
// The timer that wakes up the posted calls once input and painting are done.
constexpr UINT_PTR WakeUpTimer = 1;
// How long posted calls may run back to back before input and painting come first.
constexpr ULONGLONG CallsBusyLimitMilliseconds = 50;

// Sizes follow the system's dots per inch; a program that does not say it scales itself
// would be told 96 and blown up as a bitmap. Looked up, since older systems lack the call.
int SystemDotsPerInch() {
  if (HMODULE user = ::GetModuleHandleA("user32.dll")) {
    using SetAware = BOOL(WINAPI*)();
    if (auto setAware = reinterpret_cast<SetAware>(
            reinterpret_cast<void*>(::GetProcAddress(user, "SetProcessDPIAware")))) {
      setAware();
    }
  }
  HDC screen = ::GetDC(nullptr);
  const int dotsPerInch = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dotsPerInch;
}

void InitialiseCommonControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);
}

}  // namespace

std::string AddressBesideProgram(const std::string& address) {
  if (address.find("://") != std::string::npos) return address;
  std::wstring program(32768, L'\0');
  const DWORD length =
      ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (length == 0 || length >= program.size()) return address;
  program.resize(length);
  return Narrow(program.substr(0, program.find_last_of(L"\\/") + 1)) + address;
}

std::string ExplorerCommandLine(const std::string& address) {
  if (address.empty() || address.find('"') != std::string::npos) return {};
  return "explorer.exe \"" + address + "\"";
}

// The folder dialog needs a single-threaded apartment on the UI thread.
Win32Application::ComApartment::ComApartment()
    : result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}

Win32Application::ComApartment::~ComApartment() {
  if (SUCCEEDED(result)) ::CoUninitialize();
}

Win32Application::Win32Application() : Application(nullptr, std::make_unique<RegistrySettings>()) {
  SetDialogs(std::make_unique<Win32Dialogs>(*this));
  InitialiseCommonControls();
  toolkit_ = std::make_unique<Win32Toolkit>(*this, SystemDotsPerInch());
  WindowSpec messageOnly;
  messageOnly.parent = HWND_MESSAGE;
  callWindow_ = CreateContainerWindow(messageOnly);
  callHandler_ = [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_TIMER) {
      TimerFired(static_cast<UINT_PTR>(wParam));
      return 0;
    }
    if (message != PostedCallsMessage) return std::nullopt;
    RunPostedCalls();
    return 0;
  };
  SetMessageHandler(callWindow_.get(), &callHandler_);
  shellRunner_ = [](const std::string& commandLine) {
    ::WinExec(commandLine.c_str(), SW_SHOWNORMAL);
  };
  folderOpener_ = [](const std::string& folder) {
    ::ShellExecuteW(nullptr, L"open", Wide(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  };
}

Win32Application::~Win32Application() = default;

void Win32Application::Post(std::function<void()> call) {
  bool wakeUp = false;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    wakeUp = !wakeUpPosted_;
    wakeUpPosted_ = true;
  }
  // At most one wake-up message waits at a time; calls never ride in messages, so none is
  // lost with a message the queue could not take: the next post tries again.
  if (wakeUp && !::PostMessageW(callWindow_.get(), PostedCallsMessage, 0, 0)) {
    std::lock_guard lock(mutex_);
    wakeUpPosted_ = false;
  }
}

// One call per wake-up message, and a new message while more wait: a call that runs a modal
// loop (a dialog) leaves the later calls to that loop, which runs them in order.
void Win32Application::RunPostedCalls() {
  std::function<void()> call;
  {
    std::lock_guard lock(mutex_);
    if (calls_.empty()) {
      wakeUpPosted_ = false;
      callsBusySince_ = 0;
      return;
    }
    call = std::move(calls_.front());
    calls_.pop_front();
    wakeUpPosted_ = !calls_.empty() && WakeUpForNextCall();
    if (!wakeUpPosted_) callsBusySince_ = 0;
  }
  call();
}

// A thread's posted messages come before its input: calls posted without end (a flood of
// results) would hold back a click on the stop button for as long as they came. So once calls
// have run back to back for a while, or input waits, the next one comes by a timer message,
// which the system hands out only when no input or painting is waiting.
bool Win32Application::WakeUpForNextCall() {
  const ULONGLONG now = ::GetTickCount64();
  if (callsBusySince_ == 0) callsBusySince_ = now;
  const bool inputWaiting = HIWORD(::GetQueueStatus(QS_INPUT | QS_PAINT)) != 0;
  if (inputWaiting || now - callsBusySince_ >= CallsBusyLimitMilliseconds) {
    callsBusySince_ = 0;
    if (::SetTimer(callWindow_.get(), WakeUpTimer, USER_TIMER_MINIMUM, nullptr)) return true;
  }
  return ::PostMessageW(callWindow_.get(), PostedCallsMessage, 0, 0) != 0;
}

bool Win32Application::RunLater(std::chrono::milliseconds delay, std::function<void()> call) {
  const UINT_PTR timer = ++lastTimer_;
  const auto milliseconds =
      static_cast<UINT>(std::max<long long>(delay.count(), USER_TIMER_MINIMUM));
  if (!::SetTimer(callWindow_.get(), timer, milliseconds, nullptr)) return false;
  timers_.emplace(timer, std::move(call));
  return true;
}

void Win32Application::TimerFired(UINT_PTR timer) {
  // Every timer of ours fires once.
  ::KillTimer(callWindow_.get(), timer);
  if (timer == WakeUpTimer) {
    RunPostedCalls();
    return;
  }
  const auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  std::function<void()> call = std::move(found->second);
  timers_.erase(found);
  call();
}

void Win32Application::Run(Form& mainForm) {
  // Closing the main window ends the program there and then, and the system takes the
  // windows down with the process. Hiding or destroying them first makes Wine wait for the
  // desktop to withdraw the window: seconds in which the window is gone and the process not.
  // The form closes only once its worker's body has ended, so nothing is cut short.
  mainForm.SetClosedListener([] { ::ExitProcess(0); });
  mainForm.Show();
  HWND window = WindowOf(mainForm);
  MSG message;
  while (!mainForm.Closed() && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, the arrow keys and the mnemonics move through the controls as in a dialog.
    if (window && ::IsDialogMessageW(window, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

void Win32Application::Beep() { ::MessageBeep(MB_OK); }

void Win32Application::OpenUrl(const std::string& address) {
  const std::string commandLine = ExplorerCommandLine(AddressBesideProgram(address));
  if (!commandLine.empty() && shellRunner_) shellRunner_(commandLine);
}

void Win32Application::OpenFolder(const std::string& folder) {
  if (!folder.empty() && folderOpener_) folderOpener_(folder);
}

void Win32Application::CopyText(const std::string& text) {
  std::wstring wide;
  for (wchar_t unit : Wide(text)) {
    if (unit == L'\n') wide += L'\r';
    wide += unit;
  }
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return;
  if (void* at = ::GlobalLock(memory)) {
    std::memcpy(at, wide.c_str(), bytes);
    ::GlobalUnlock(memory);
  }
  // The clipboard owns the memory once SetClipboardData took it; otherwise it is ours to free.
  if (!::OpenClipboard(mainWindow_)) {
    ::GlobalFree(memory);
    return;
  }
  ::EmptyClipboard();
  if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
  ::CloseClipboard();
}

void Win32Application::FormCreated(HWND window) {
  if (!mainWindow_ || !::IsWindow(mainWindow_)) mainWindow_ = window;
}

}  // namespace pagescour::ui::win32
