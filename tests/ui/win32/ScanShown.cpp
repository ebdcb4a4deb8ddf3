// The window program's main window running a real folder scan, for pictures of what the list
// shows: the code typed into its box and the folder given through a scripted dialog, then
// FolderButton clicked, as the user would. With "backup" the backup box is checked first; with
// "restore" too, and once the scan has ended the list's menu restores the same folder. With
// "watch" the watch box is checked instead, and once the window watches, a page holding the
// code is written into the folder, which the watch cleans and lists. The window stays until
// it is closed.
// Usage: pagescour-scan-shown.exe FOLDER CODE [backup|restore|watch]   (in UTF-8)
#include <cstdio>
#include <memory>
#include <string>

#include "ui/MainWindow.h"
#include "ui/WindowTexts.h"
#include "ui/headless/ScriptedDialogs.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Peer.h"
#include "ui/win32/Win32Text.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: pagescour-scan-shown.exe FOLDER CODE [backup|restore|watch]\n");
    return 2;
  }
  using namespace pagescour::ui;
  const std::string then = argc == 4 ? argv[3] : "";
  win32::Win32Application application;
  // The pictures show the window as it starts, whatever an earlier run chose.
  application.SetSettings(std::make_unique<MemorySettings>());
  auto dialogs = std::make_unique<headless::ScriptedDialogs>();
  dialogs->AnswerFolder(std::string(argv[1]));
  if (then == "restore") dialogs->AnswerFolder(std::string(argv[1]));
  application.SetDialogs(std::move(dialogs));
  auto form = application.CreateForm<MainWindow>();
  shownWindow = form.get();
  const std::string code = argv[2];
  watchedPage = std::string(argv[1]) + "\\新页面.htm";
  watchedPageContent = "<p>" + code + "</p>";
  // Posted, so the clicks come from within the running loop, after the window shows.
  application.Post([&form, &code, &then] {
    ::SetWindowTextW(win32::WindowOf(form->CodeBox), win32::Wide(code).c_str());
    if (then == "backup" || then == "restore") {
      ::SendMessageW(win32::WindowOf(form->BackupBox), BM_CLICK, 0, 0);
    }
    if (then == "watch") ::SendMessageW(win32::WindowOf(form->WatchBox), BM_CLICK, 0, 0);
    ::SendMessageW(win32::WindowOf(form->FolderButton), BM_CLICK, 0, 0);
    if (then == "restore") ::SetTimer(nullptr, 0, 100, RestoreWhenIdle);
    if (then == "watch") ::SetTimer(nullptr, 0, 100, WriteWhenWatching);
  });
  application.Run(*form);
  return 0;
}
