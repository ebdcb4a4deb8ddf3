#include <gtest/gtest.h>

#include "engine/InfectionLookahead.h"
#include "engine/state/ScanState.h"
#include "tests/support/Fixture.h"

namespace pagescour {
namespace {

using testing::TempFolder;
using testing::WriteFile;

class Lookahead : public ::testing::Test {
 protected:
  void SetUp() override {
    TheScanState().CodeToRemove = "<iframe>";
    for (int i = 0; i < 40; ++i) {
      const std::string name = "p" + std::to_string(i) + (i % 5 == 4 ? ".txt" : ".htm");
      WriteFile(folder / name, i % 3 == 0 ? "x<iframe>y" : "clean");
      paths.push_back(folder / name);
    }
  }
  void TearDown() override { TheScanState().CodeToRemove.clear(); }

  static bool Expected(int i) { return i % 3 == 0 && i % 5 != 4; }

  TempFolder folder;
  std::vector<std::string> paths;
};

TEST_F(Lookahead, AnswersInOrderAndOutOfIt) {
  for (bool enabled : {true, false}) {
    InfectionLookahead lookahead(enabled);
    for (const std::string& path : paths) lookahead.Expect(path);
    // Asked out of order: a path that is not the next expected is tested on the spot.
    EXPECT_EQ(lookahead.IsInfected(paths[3]), Expected(3));
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(lookahead.IsInfected(paths[i]), Expected(i)) << i << " enabled " << enabled;
    }
    EXPECT_EQ(lookahead.Queued(), 0u);
  }
}

TEST_F(Lookahead, ForgottenTestsAreNotAnswersAnyMore) {
  InfectionLookahead lookahead(true);
  for (const std::string& path : paths) lookahead.Expect(path);
  EXPECT_EQ(lookahead.IsInfected(paths[0]), true);
  lookahead.Forget();
  EXPECT_EQ(lookahead.Queued(), 0u);
  // The file changes after it was expected and forgotten: the answer is today's.
  WriteFile(paths[1], "<iframe>");
  EXPECT_TRUE(lookahead.IsInfected(paths[1]));
  EXPECT_FALSE(lookahead.IsInfected(paths[2]));
}

TEST_F(Lookahead, EndsWithTestsStillQueued) {
  for (int round = 0; round < 20; ++round) {
    InfectionLookahead lookahead(true);
    for (const std::string& path : paths) lookahead.Expect(path);
    EXPECT_EQ(lookahead.IsInfected(paths[0]), true);
  }  // each destructor stops a thread that may be mid-test
}

}  // namespace
}  // namespace pagescour
