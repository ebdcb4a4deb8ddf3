// The window program on Windows: the application object, the main window, the message loop.
#include "ui/MainWindow.h"
#include "ui/win32/Win32Application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  pagescour::ui::win32::Win32Application Application;
  auto MainWindow = Application.CreateForm<pagescour::ui::MainWindow>();
  Application.Run(*MainWindow);
  return 0;
}
