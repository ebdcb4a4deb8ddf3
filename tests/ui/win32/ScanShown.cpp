// The window program's main window running a real folder scan, for pictures of what the list
// shows: the code typed into its box and the folder given through a scripted dialog, then
// FolderButton clicked, as the user would. The window stays until it is closed.
// Usage: pagescour-scan-shown.exe FOLDER CODE   (both in UTF-8)
#include <cstdio>
#include <memory>

#include "ui/MainWindow.h"
#include "ui/headless/ScriptedDialogs.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Peer.h"
#include "ui/win32/Win32Text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pagescour-scan-shown.exe FOLDER CODE\n");
    return 2;
  }
  using namespace pagescour::ui;
  win32::Win32Application application;
  auto dialogs = std::make_unique<headless::ScriptedDialogs>();
  dialogs->AnswerFolder(std::string(argv[1]));
  application.SetDialogs(std::move(dialogs));
  auto form = application.CreateForm<MainWindow>();
  const std::string code = argv[2];
  // Posted, so the clicks come from within the running loop, after the window shows.
  application.Post([&form, &code] {
    ::SetWindowTextW(win32::WindowOf(form->CodeBox), win32::Wide(code).c_str());
    ::SendMessageW(win32::WindowOf(form->FolderButton), BM_CLICK, 0, 0);
  });
  application.Run(*form);
  return 0;
}
