// The window program on Linux: the application object, the main window, the message loop.
#include <cstdio>
#include <memory>
#include <string_view>

#include "app/Version.h"
#include "ui/MainWindow.h"
#include "ui/qt/PlatformStartGuard.h"
#include "ui/qt/QtApplication.h"

namespace {

// A site admin on a server has no display: point to the scanner that works there.
constexpr const char* NoDisplayText =
    "pagescour：没有可用的图形显示，无法打开窗口；命令行扫描程序 pagescour-cli 做同样的扫描，"
    "用法见 pagescour-cli --help";

bool AskedForVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") return true;
  }
  return false;
}

std::unique_ptr<pagescour::ui::qt::QtApplication> StartApplication(int& argc, char** argv) {
  pagescour::ui::qt::PlatformStartGuard guard(NoDisplayText);
  return std::make_unique<pagescour::ui::qt::QtApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  if (AskedForVersion(argc, argv)) {
    std::puts(pagescour::app::VersionLine);
    return 0;
  }
  const auto Application = StartApplication(argc, argv);
  auto MainWindow = Application->CreateForm<pagescour::ui::MainWindow>();
  Application->Run(*MainWindow);
  return 0;
}
