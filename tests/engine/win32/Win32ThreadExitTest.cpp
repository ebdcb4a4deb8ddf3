// A thread_local object of a thread that ends is destroyed as itself: the engine keeps its
// search tables and read buffers per scan thread, and a destructor run on a stray object
// would corrupt the heap each time a scan ends.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pagescour {
namespace {

std::atomic<int> destroyedAsItself{0};
std::atomic<int> destroyedAsAnother{0};

struct Witness {
  Witness* self = this;
  ~Witness() { (self == this ? destroyedAsItself : destroyedAsAnother)++; }
};

TEST(Win32ThreadExit, ThreadLocalObjectsAreDestroyedAsThemselves) {
  for (int thread = 0; thread < 8; ++thread) {
    std::thread([] {
      thread_local Witness first;
      thread_local Witness second;
      EXPECT_EQ(first.self, &first);
      EXPECT_EQ(second.self, &second);
    }).join();
  }
  EXPECT_EQ(destroyedAsItself, 16);
  EXPECT_EQ(destroyedAsAnother, 0);
}

}  // namespace
}  // namespace pagescour
