#include <gtest/gtest.h>

#include "engine/Infection.h"
#include "engine/state/ScanState.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/Fixture.h"
#include "tests/support/Scan.h"

namespace pagescour {
namespace {

using testing::FindCode;
using testing::IsInfected;
using testing::TempFolder;
using testing::WriteFile;

struct FindCase {
  const char* name;
  std::string content;
  std::string code;
  std::int64_t offset;
};

TEST(FindCode, FirstOccurrenceOrMinusOne) {
  const std::string code = "<script src=x></script>";
  const FindCase cases[] = {
      {"at offset 0", code + "<html>", code, 0},
      {"at the end", "<html>" + code, code, 6},
      {"twice", "ab" + code + "cd" + code, code, 2},
      {"file is the code", code, code, 0},
      {"all but the last byte at the end", "<html>" + code.substr(0, code.size() - 1), code, -1},
      {"case differs", "<SCRIPT src=x></SCRIPT>", code, -1},
      {"empty file", "", code, -1},
      {"empty code", "anything", "", -1},
      {"code longer than file", "<scr", code, -1},
      {"NUL bytes before", std::string("\0\0\0x", 4) + code, code, 4},
      {"code with NUL", std::string("ab\0cd", 5), std::string("\0c", 2), 2},
      {"partial match then match", "<script <script src=x></script>", code, 8},
  };
  TempFolder folder;
  for (const FindCase& c : cases) {
    const std::string path = folder / "page.htm";
    WriteFile(path, c.content);
    EXPECT_EQ(FindCode(c.code, path), c.offset) << c.name;
  }
}

TEST(FindCode, UnreadablePathsAreNotFound) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "lib.js");
  EXPECT_EQ(FindCode("x", folder / "lib.js"), -1);
  EXPECT_EQ(FindCode("x", folder / "missing.htm"), -1);
}

TEST(FindCode, ReadFailureIsNotFound) {
  TempFolder folder;
  WriteFile(folder / "a.htm", "code");
  testing::FaultyFileSystem faulty;
  faulty.FailCall(testing::Operation::Read, 1);
  fs::ScopedFileSystem scope(faulty);
  EXPECT_EQ(FindCode("code", folder / "a.htm"), -1);
}

// Every position of the code relative to the piece boundaries, against the plain search.
TEST(FindCode, MatchesAcrossPieceBoundaries) {
  TempFolder folder;
  const std::string path = folder / "big.htm";
  for (std::size_t piece : {1u, 2u, 3u, 7u, 16u}) {
    for (const std::string code : {"x", "<iframe>", "abcdefghijklmnopqrstuvwxyz0123456789"}) {
      for (std::size_t at = 0; at < 3 * piece + code.size() + 2; ++at) {
        std::string content(at, '.');
        content += code + ".." + code;
        WriteFile(path, content);
        EXPECT_EQ(FindCode(code, path, piece), static_cast<std::int64_t>(at))
            << "piece " << piece << " code " << code << " at " << at;
      }
    }
  }
}

TEST(IsInfected, NeedsAPageExtensionAndTheCode) {
  TempFolder folder;
  TheScanState().CodeToRemove = "<iframe src=evil>";
  WriteFile(folder / "a.htm", "x<iframe src=evil>y");
  WriteFile(folder / "b.txt", "x<iframe src=evil>y");
  WriteFile(folder / "c.PHP", "clean");
  WriteFile(folder / "D.JS", "<iframe src=evil>");
  EXPECT_TRUE(IsInfected(folder / "a.htm"));
  EXPECT_FALSE(IsInfected(folder / "b.txt"));
  EXPECT_FALSE(IsInfected(folder / "c.PHP"));
  EXPECT_TRUE(IsInfected(folder / "D.JS"));
  TheScanState().CodeToRemove.clear();
  EXPECT_FALSE(IsInfected(folder / "a.htm")) << "an empty code is never found";
}

TEST(IsInfected, OnlySearchesPages) {
  TempFolder folder;
  TheScanState().CodeToRemove = "<iframe>";
  WriteFile(folder / "b.txt", "<iframe>");
  testing::FaultyFileSystem counting;
  fs::ScopedFileSystem scope(counting);
  EXPECT_FALSE(IsInfected(folder / "b.txt"));
  EXPECT_EQ(counting.Calls(testing::Operation::OpenForReading), 0);
  TheScanState().CodeToRemove.clear();
}

}  // namespace
}  // namespace pagescour
