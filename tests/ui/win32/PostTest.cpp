// Calls posted to the UI thread from a worker come out in order, none lost, also when one of
// them runs a nested message loop (as a modal dialog does) while later ones are waiting.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

}  // namespace
}  // namespace pagescour::ui::testing
