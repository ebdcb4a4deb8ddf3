// The window program's main window running a real folder scan, for pictures of what the list
// shows: the code typed into its box and the folder given through a scripted dialog, then
// FolderButton clicked, as the user would. With "backup" the backup box is checked first; with
// "restore" too, and once the scan has ended the list's menu restores the same folder. The
// window stays until it is closed.
// Usage: pagescour-scan-shown.exe FOLDER CODE [backup|restore]   (in UTF-8)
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: pagescour-scan-shown.exe FOLDER CODE [backup|restore]\n");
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
  // Posted, so the clicks come from within the running loop, after the window shows.
  application.Post([&form, &code, &then] {
    ::SetWindowTextW(win32::WindowOf(form->CodeBox), win32::Wide(code).c_str());
    if (!then.empty()) ::SendMessageW(win32::WindowOf(form->BackupBox), BM_CLICK, 0, 0);
    ::SendMessageW(win32::WindowOf(form->FolderButton), BM_CLICK, 0, 0);
    if (then == "restore") ::SetTimer(nullptr, 0, 100, RestoreWhenIdle);
  });
  application.Run(*form);
  return 0;
}
