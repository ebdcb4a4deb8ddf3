// The window program's main window running a real folder scan, for pictures of what the list
// shows: the code typed into its box and the folder given through a scripted dialog, then
// FolderButton clicked, as the user would. With "backup" the backup box is checked first; with
// "restore" too, and once the scan has ended the list's menu restores the same folder. With
// "watch" the watch box is checked instead, and once the window watches, a page holding the
// code is written into the folder, which the watch cleans and lists. With "faults" the backup
// box is checked, while this process holds FOLDER\locked open to nobody else (the scan cannot
// read it) and FOLDER\held.htm open to readers only (the repair cannot replace it). With
// "stop" the scan is stopped with its button once 100 rows are in. With "question" the dialogs
// are the system's, so a code of several lines shows its question. The window stays until it
// is closed.
// Usage: pagescour-scan-shown.exe FOLDER CODE [backup|restore|watch|faults|stop|question]
//        (UTF-8)
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/MainWindow.h"
#include "ui/WindowTexts.h"
#include "ui/headless/ScriptedDialogs.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Peer.h"
#include "ui/win32/Win32Text.h"
// After windows.h, which the backend headers bring.
#include <shellapi.h>

namespace {

pagescour::ui::MainWindow* shownWindow = nullptr;
std::string watchedPage;
std::string watchedPageContent;

// Chooses 恢复备份… from the list's menu once the scan has ended.
void CALLBACK RestoreWhenIdle(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!shownWindow || shownWindow->WorkerPending()) return;
  ::KillTimer(nullptr, timer);
  const auto& menu = shownWindow->ResultList.ContextMenu();
  for (std::size_t index = 0; index < menu.size(); ++index) {
    if (menu[index].caption == pagescour::ui::texts::MenuRestore) {
      shownWindow->ResultList.MenuChosen(index);
    }
  }
}

// Writes the page once the window says it watches, as another program on the site would.
void CALLBACK WriteWhenWatching(HWND, UINT, UINT_PTR timer, DWORD) {
  using pagescour::ui::texts::WatchingPrefix;
  if (!shownWindow || shownWindow->StatusLine.Panel(0).text.rfind(WatchingPrefix, 0) != 0) return;
  ::KillTimer(nullptr, timer);
  const HANDLE page = ::CreateFileW(pagescour::ui::win32::Wide(watchedPage).c_str(), GENERIC_WRITE,
                                    0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (page == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(page, watchedPageContent.data(), static_cast<DWORD>(watchedPageContent.size()),
              &written, nullptr);
  ::CloseHandle(page);
}

// Clicks the scan's button again, as the user stops it, once the flood of rows is on.
void CALLBACK StopWhenFlooded(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!shownWindow || shownWindow->ResultList.Rows().size() < 100) return;
  ::KillTimer(nullptr, timer);
  ::SendMessageW(pagescour::ui::win32::WindowOf(shownWindow->FolderButton), BM_CLICK, 0, 0);
}

// The arguments in UTF-8: main's are in the ANSI code page, which has no room for every name.
std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int index = 0; index < count; ++index) {
    arguments.push_back(pagescour::ui::win32::Narrow(wide[index]));
  }
  ::LocalFree(wide);
  return arguments;
}

// A code of several lines arrives as a paste, which the box shows with a mark per line break.
void PasteInto(HWND box, const std::string& text) {
  const std::wstring wide = pagescour::ui::win32::Wide(text);
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory || !::OpenClipboard(nullptr)) return;
  std::memcpy(::GlobalLock(memory), wide.c_str(), bytes);
  ::GlobalUnlock(memory);
  ::EmptyClipboard();
  ::SetClipboardData(CF_UNICODETEXT, memory);
  ::CloseClipboard();
  ::SendMessageW(box, WM_PASTE, 0, 0);
}

HANDLE Hold(const std::string& path, DWORD share, DWORD flags) {
  return ::CreateFileW(pagescour::ui::win32::Wide(path).c_str(), GENERIC_READ, share, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

}  // namespace

int main() {
  const std::vector<std::string> argv = Utf8Arguments();
  const std::size_t argc = argv.size();
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: pagescour-scan-shown.exe FOLDER CODE "
                 "[backup|restore|watch|faults|stop|question]\n");
    return 2;
  }
  using namespace pagescour::ui;
  const std::string then = argc == 4 ? argv[3] : "";
  win32::Win32Application application;
  // The pictures show the window as it starts, whatever an earlier run chose.
  application.SetSettings(std::make_unique<MemorySettings>());
  if (then != "question") {
    auto dialogs = std::make_unique<headless::ScriptedDialogs>();
    dialogs->AnswerFolder(argv[1]);
    if (then == "restore") dialogs->AnswerFolder(argv[1]);
    application.SetDialogs(std::move(dialogs));
  }
  if (then == "faults") {
    const std::string folder = argv[1];
    Hold(folder + "\\locked", 0, FILE_FLAG_BACKUP_SEMANTICS);
    Hold(folder + "\\held.htm", FILE_SHARE_READ, 0);
  }
  auto form = application.CreateForm<MainWindow>();
  shownWindow = form.get();
  const std::string code = argv[2];
  watchedPage = std::string(argv[1]) + "\\新页面.htm";
  watchedPageContent = "<p>" + code + "</p>";
  // Posted, so the clicks come from within the running loop, after the window shows.
  application.Post([&form, &code, &then] {
    if (then == "question") {
      PasteInto(win32::WindowOf(form->CodeBox), code);
    } else {
      ::SetWindowTextW(win32::WindowOf(form->CodeBox), win32::Wide(code).c_str());
    }
    if (!then.empty() && then != "question" && then != "watch") {
      ::SendMessageW(win32::WindowOf(form->BackupBox), BM_CLICK, 0, 0);
    }
    if (then == "watch") ::SendMessageW(win32::WindowOf(form->WatchBox), BM_CLICK, 0, 0);
    if (then == "stop") ::SetTimer(nullptr, 0, 10, StopWhenFlooded);
    ::SendMessageW(win32::WindowOf(form->FolderButton), BM_CLICK, 0, 0);
    if (then == "restore") ::SetTimer(nullptr, 0, 100, RestoreWhenIdle);
    if (then == "watch") ::SetTimer(nullptr, 0, 100, WriteWhenWatching);
  });
  application.Run(*form);
  return 0;
}
