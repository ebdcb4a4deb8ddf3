// The window program on Windows: the application object, the main window, the message loop.
#include "ui/TForm1.h"
#include "ui/win32/Win32Application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  pagescour::ui::win32::Win32Application Application;
  auto Form1 = Application.CreateForm<pagescour::ui::TForm1>();
  Application.Run(*Form1);
  return 0;
}
