// The progress line's rewind: escape sequences where the terminal takes them, spaces where it
// would print them as they are (a Windows console without terminal sequences).

#include <gtest/gtest.h>

#include "app/cli/System.h"

namespace pagescour::cli {
namespace {

TEST(ClearLine, EscapesWhereTheTerminalTakesThemElseSpacesBetweenReturns) {
  EXPECT_EQ(ClearLine(true, 80), "\r\033[K");
  const std::string padded = ClearLine(false, 80);
  EXPECT_EQ(padded, "\r" + std::string(79, ' ') + "\r") << "the last column would wrap";
  EXPECT_EQ(padded.find('\033'), std::string::npos);
  EXPECT_EQ(ClearLine(false, 0), "\r\r");
}

}  // namespace
}  // namespace pagescour::cli
