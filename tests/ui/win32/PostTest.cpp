// Calls posted to the UI thread from a worker come out in order, none lost, also when one of
// them runs a nested message loop (as a modal dialog does) while later ones are waiting.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "tests/ui/win32/MouseClick.h"
#include "tests/ui/win32/WindowDriver.h"

namespace pagescour::ui::testing {
namespace {

TEST(Win32Post, InOrderFromAnotherThreadAndThroughNestedLoops) {
  constexpr int Calls = 20000;
  constexpr int Nesting = 10;  // this call pumps messages until all calls have run
  std::vector<int> ran;
  const DWORD uiThread = ::GetCurrentThreadId();
  bool wrongThread = false;
  std::thread worker([&] {
    for (int index = 0; index < Calls; ++index) {
      TheApplication().Post([&, index] {
        if (::GetCurrentThreadId() != uiThread) wrongThread = true;
        ran.push_back(index);
        if (index == Nesting) PumpUntil([&] { return ran.size() == Calls; });
      });
    }
  });
  const bool allRan = PumpUntil([&] { return ran.size() == Calls; });
  worker.join();
  ASSERT_TRUE(allRan) << ran.size() << " of " << Calls;
  Pump();
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(Calls)) << "none runs twice";
  for (int index = 0; index < Calls; ++index) ASSERT_EQ(ran[index], index);
  EXPECT_FALSE(wrongThread);
}

// A click by the mouse while calls keep coming is handled before they end: posted calls,
// which the system hands out before input, must give way to it.
TEST(Win32Post, AClickIsHandledWhileCallsKeepComing) {
  Win32Window window;
  MainWindow& form = *window.form;
  form.CodeBox.SetText("code");
  HWND button = Win32Window::Of(form.FullDiskButton);
  constexpr int Calls = 4000;
  int ran = 0;
  int ranAtClick = -1;
  form.FullDiskButton.OnClick = [&] { ranAtClick = ran; };
  // Each call takes a while, as applying a batch of rows does: all of them take seconds.
  for (int index = 0; index < Calls; ++index) {
    TheApplication().Post([&] {
      ++ran;
      ::Sleep(1);
    });
  }
  PointAt(button);
  ASSERT_EQ(SendLeftClick(), 2u);
  ASSERT_TRUE(PumpUntil([&] { return ran == Calls; }));
  ASSERT_GE(ranAtClick, 0) << "the click was never handled";
  EXPECT_LT(ranAtClick, Calls / 2) << "the click waited for most of the calls";
  std::printf("the click was handled after %d of %d calls\n", ranAtClick, Calls);
}

}  // namespace
}  // namespace pagescour::ui::testing
