// Measures how soon the window answers Stop during a flood of results: a real folder scan of
// many infected pages, and after a while a mouse click (SendInput) on the stop button. Prints
// the time from the click to its handler and to the worker's end, and the rows shown after the
// click; asserts nothing. With "close", Alt+F4 is pressed instead (SendInput), and its handler
// is the close question, answered at once; the end is the window closed. Run by hand under
// Wine, and by bench/stop-time.
// Usage: pagescour-stop-probe.exe [PAGES [INFECTED_EVERY [close]]]   (defaults 20000 and 1;
// written under C:\stop-probe-PAGES-INFECTED_EVERY)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/ui/win32/MouseClick.h"
#include "ui/MainWindow.h"
#include "ui/headless/ScriptedDialogs.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Peer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* Code = "<script src=http://bad.example.org/x.js></script>";

struct Probe {
  pagescour::ui::MainWindow* window = nullptr;
  Clock::time_point clicked, handled, ended;
  std::size_t rowsAtClick = 0, rowsAtHandler = 0;
  bool clickSent = false, handlerRan = false;
  bool closing = false;
} probe;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void ClickStop() {
  HWND button = pagescour::ui::win32::WindowOf(probe.window->FolderButton);
  pagescour::ui::testing::PointAt(button);
  probe.rowsAtClick = probe.window->ResultList.Rows().size();
  probe.clicked = Clock::now();
  probe.clickSent = true;
  pagescour::ui::testing::SendLeftClick();
}

// Alt+F4 on the window, as the user closes it.
void PressCloseKeys() {
  ::SetForegroundWindow(pagescour::ui::win32::WindowOf(*probe.window));
  probe.rowsAtClick = probe.window->ResultList.Rows().size();
  probe.clicked = Clock::now();
  probe.clickSent = true;
  INPUT keys[4] = {};
  for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[3].ki.wVk = VK_MENU;
  keys[1].ki.wVk = keys[2].ki.wVk = VK_F4;
  keys[2].ki.dwFlags = keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(4, keys, sizeof(INPUT));
}

void Report(std::size_t rowsAtEnd) {
  std::printf("click to handler: %.0f ms, click to the worker's end: %.0f ms\n",
              Milliseconds(probe.clicked, probe.handled), Milliseconds(probe.clicked, probe.ended));
  std::printf("rows at the click: %zu, when it was handled: %zu, at the end: %zu\n",
              probe.rowsAtClick, probe.rowsAtHandler, rowsAtEnd);
  std::fflush(stdout);
}

void CALLBACK Watch(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!probe.clickSent) {
    // Clicks once the flood is on.
    if (probe.window->ResultList.Rows().size() >= 500) {
      probe.closing ? PressCloseKeys() : ClickStop();
    }
    return;
  }
  if (!probe.handlerRan || probe.window->WorkerPending()) return;
  ::KillTimer(nullptr, timer);
  probe.ended = Clock::now();
  Report(probe.window->ResultList.Rows().size());
  if (!probe.closing) ::ExitProcess(0);
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::stoi(argv[1]) : 20000;
  const int infectedEvery = argc > 2 ? std::stoi(argv[2]) : 1;
  probe.closing = argc > 3 && std::string(argv[3]) == "close";
  const std::filesystem::path folder =
      "C:\\stop-probe-" + std::to_string(pages) + "-" + std::to_string(infectedEvery);
  if (!std::filesystem::exists(folder / "done")) {
    for (int page = 0; page < pages; ++page) {
      const auto sub = folder / ("d" + std::to_string(page / 1000));
      std::filesystem::create_directories(sub);
      std::ofstream(sub / (std::to_string(page) + ".htm"))
          << "<p>" << (page % infectedEvery == 0 ? Code : "clean") << "</p>";
    }
    std::ofstream(folder / "done") << pages;
  }
  using namespace pagescour::ui;
  win32::Win32Application application;
  application.SetSettings(std::make_unique<MemorySettings>());
  auto dialogs = std::make_unique<headless::ScriptedDialogs>();
  dialogs->AnswerFolder(folder.string());
  if (probe.closing) dialogs->AnswerQuestion(Answer::Ok);
  application.SetDialogs(std::move(dialogs));
  auto form = application.CreateForm<MainWindow>();
  probe.window = form.get();
  const NotifyEvent stop = form->FolderButton.OnClick;
  form->FolderButton.OnClick = [stop] {
    if (probe.clickSent && !probe.handlerRan) {
      probe.handled = Clock::now();
      probe.rowsAtHandler = probe.window->ResultList.Rows().size();
      probe.handlerRan = true;
    }
    stop();
  };
  // The close question, answered at once by the scripted dialogs, is the close's handler.
  const CloseQueryEvent query = form->OnCloseQuery;
  form->OnCloseQuery = [query](bool& canClose) {
    if (probe.clickSent && !probe.handlerRan) {
      probe.handled = Clock::now();
      probe.rowsAtHandler = probe.window->ResultList.Rows().size();
      probe.handlerRan = true;
    }
    query(canClose);
  };
  application.Post([&form] {
    form->CodeBox.SetText(Code);
    form->FolderButton.Click();
    ::SetTimer(nullptr, 0, 10, Watch);
    // The program ends where its main window closes (Run's own listener): the report comes
    // first, unless the timer saw the worker end before.
    if (probe.closing) {
      form->SetClosedListener([&form] {
        if (probe.ended == Clock::time_point()) {
          probe.ended = Clock::now();
          Report(form->ResultList.Rows().size());
        }
        ::ExitProcess(0);
      });
    }
  });
  application.Run(*form);
  return 0;
}
