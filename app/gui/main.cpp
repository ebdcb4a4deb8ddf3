// The window program on Linux: the application object, the main window, the message loop.
#include "ui/TForm1.h"
#include "ui/qt/QtApplication.h"

int main(int argc, char** argv) {
  pagescour::ui::qt::QtApplication Application(argc, argv);
  auto Form1 = Application.CreateForm<pagescour::ui::TForm1>();
  Application.Run(*Form1);
  return 0;
}
