/*
 * Checks the search for a code at three levels: FindCode on real files, SearchPage on a scripted
 * file, and IsInfected, where the name of the file counts too. FindCode answers with an offset or
 * -1, so its tests compare that number over tables and loops of contents. SearchPage also tells a
 * finding and an error, and its table checks how many reads the search needed and whether it
 * called Info. The IsInfected tests put the code into the state shared through TheTestScan() and
 * clear it again before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "engine/Infection.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/Fixture.h"
#include "tests/support/Scan.h"
#include "tests/support/TestScan.h"

namespace pagescour {
namespace {

using testing::FindCode;
using testing::IsInfected;
using testing::TempFolder;
using testing::WriteFile;

// The strings are std::string rather than char pointers so that a case can hold NUL bytes; offset
// is the expected answer, -1 for not found.
struct FindCase {
  const char* name;
  std::string content;
  std::string code;
  std::int64_t offset;
};

TEST(FindCode, FirstOccurrenceOrMinusOne) {
  const std::string code = "<script src=x></script>";
  // In the last case the first eight bytes, "<script ", match the start of the code, but the ninth
  // is '<' where the code has 's'; the search must still find the occurrence that begins at that
  // very byte, 8. Strings with NUL bytes are built with an explicit length, as a bare literal
  // would end at its first NUL.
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
    // The cases share one path, so each relies on WriteFile replacing what the case before it left
    // there.
    const std::string path = folder / "page.htm";
    WriteFile(path, c.content);
    EXPECT_EQ(FindCode(c.code, path), c.offset) << c.name;
  }
}

TEST(FindCode, UnreadablePathsAreNotFound) {
  TempFolder folder;
  // The folder bears a page's extension, so its name alone gives no reason to turn it down.
  std::filesystem::create_directory(folder / "lib.js");
  EXPECT_EQ(FindCode("x", folder / "lib.js"), -1);
  EXPECT_EQ(FindCode("x", folder / "missing.htm"), -1);
}

TEST(FindCode, ReadFailureIsNotFound) {
  TempFolder folder;
  WriteFile(folder / "a.htm", "code");
  testing::FaultyFileSystem faulty;
  // The page is the code itself and would be found at 0, so -1 can only come from the failed read.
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
      // With pieces of 3 and the 8-byte code, at runs from 0 to 18, so the code starts at each
      // position within a piece several times over. The 36-byte code is longer than any of these
      // pieces and has to be matched across several of them.
      for (std::size_t at = 0; at < 3 * piece + code.size() + 2; ++at) {
        std::string content(at, '.');
        // The second copy makes a search that misses the first one, or reports the last, give a
        // wrong offset rather than pass.
        content += code + ".." + code;
        WriteFile(path, content);
        EXPECT_EQ(FindCode(code, path, piece), static_cast<std::int64_t>(at))
            << "piece " << piece << " code " << code << " at " << at;
      }
    }
  }
}

// A page longer than a piece of the real size, its code in the second piece: the first piece
// read whole makes the search go on past it.
TEST(FindCode, PageLongerThanAPieceIsSearchedToItsEnd) {
  TempFolder folder;
  const std::string code = "<iframe src=evil>";
  std::string content(DefaultReadPieceSize + 1000, '.');
  // Replaces as many bytes as the code has, so the page keeps its length and dots follow the code.
  content.replace(DefaultReadPieceSize + 500, code.size(), code);
  WriteFile(folder / "big.htm", content);
  EXPECT_EQ(FindCode(code, folder / "big.htm"),
            static_cast<std::int64_t>(DefaultReadPieceSize + 500));
}

// A file that is what a test says of it: content given in reads that fill what is asked, without
// end for a device that never ends, or failing; and an Info that tells kind and size, or that
// the system cannot tell. It counts the calls a search makes.
class ScriptedFile final : public fs::ReadableFile {
 public:
  // Two different numbers, so that a case can tell whether the read's failure or Info's was
  // reported.
  static constexpr fs::ErrorNumber ReadError = 5, InfoError = 75;
  std::string content;
  bool endless = false;
  bool readsFail = false;
  std::optional<fs::AttributeWord> kind = fs::attribute::Archive;  // none: Info fails
  std::uint64_t size = 0;
  int reads = 0;
  mutable int infoCalls = 0;

  const fs::FileInfo* Info() const override {
    // Counted before the failure below, so an Info that fails still counts as asked.
    ++infoCalls;
    if (!kind) return nullptr;
    info_.attributes = *kind;
    info_.identity.size = size;
    return &info_;
  }
  std::int64_t Read(char* buffer, std::size_t wanted) override {
    ++reads;
    // Failure is tested before endless and content, so it wins whatever else a case sets. The
    // system error is set before -1 is returned, since the cases expect to find it in the result.
    if (readsFail) {
      fs::SetSystemError(ReadError);
      return -1;
    }
    if (endless) {
      std::memset(buffer, '.', wanted);
      return static_cast<std::int64_t>(wanted);
    }
    // Past the end this gives 0, the end of the file. position_ never passes content.size(), so
    // the subtraction cannot wrap as long as content is not shortened between reads.
    const std::size_t count = std::min(wanted, content.size() - position_);
    std::memcpy(buffer, content.data() + position_, count);
    position_ += count;
    return static_cast<std::int64_t>(count);
  }
  fs::ErrorNumber InfoFailure() const override { return kind ? 0 : InfoError; }
  fs::Result Rewind() override { return fs::Result::Failed(0); }
  void Close() override {}
  fs::Result WatchForWriters() override { return fs::Result::Done(); }
  bool WriterCameIn() const override { return false; }
  fs::Result ReadExtendedAttributes(fs::ExtendedAttributes&) override { return fs::Result::Done(); }

 private:
  std::size_t position_ = 0;
  // Info hands out a pointer to this member, so the answer lives as long as the file and is
  // overwritten by the next call.
  mutable fs::FileInfo info_;
};

// What a page test reads and asks of a file, and what it makes of the answers: a page that ends
// within the first piece is read once and never asked what it is; a piece read whole, a match
// or a failure is only a page's when the file says it is one.
TEST(SearchPage, AsksWhatTheFileIsOnlyWhereTheFindingNeedsIt) {
  using Finding = PageTest::Finding;
  const std::string code = "<iframe>";
  // Small enough to count reads by hand: the 40 dots below fill two pieces and half of a third.
  const std::size_t piece = 16;
  const std::string dots(40, '.');
  struct Case {
    const char* name;
    std::function<void(ScriptedFile&)> make;
    Finding finding;
    std::int64_t offset;
    fs::ErrorNumber error;
    int reads;
    bool asked;
  };
  // Size is given apart from content so that the two can disagree, as in the page that shrank. The
  // lambda captures both by value because it outlives this call.
  const auto page = [](std::string content, std::uint64_t size) {
    return [content, size](ScriptedFile& file) {
      file.content = content;
      file.size = size;
    };
  };
  // The code at 30 has two bytes in the second piece and six in the third, so it is found only if
  // the search joins pieces. The page of exactly 16 bytes fills its piece, and the size from Info
  // then spares a second read.
  const Case cases[] = {
      {"clean page within a piece", page("<iframe", 7), Finding::Clean, -1, 0, 1, false},
      {"empty page", page("", 0), Finding::Clean, -1, 0, 1, false},
      {"infected page within a piece", page("ab<iframe>", 10), Finding::Infected, 2, 0, 1, true},
      {"clean page of one piece exactly", page(dots.substr(0, 16), 16), Finding::Clean, -1, 0, 1,
       true},
      {"code in the third piece", page(dots.substr(0, 30) + code, 38), Finding::Infected, 30, 0, 3,
       true},
      {"shrank below its size", page(dots.substr(0, 20), 100), Finding::Clean, -1, 0, 2, true},
      {"grows without end: searched to the size it told",
       [](ScriptedFile& file) {
         file.endless = true;
         // Two pieces reach 32 bytes, short of 40; the third covers the rest, and the search must
         // stop there although the file would give more.
         file.size = 40;
       },
       Finding::Clean, -1, 0, 3, true},
      {"device without end",
       [](ScriptedFile& file) {
         file.endless = true;
         file.kind = fs::attribute::Device;
       },
       Finding::Clean, -1, 0, 1, true},
      {"FIFO whose first read holds the code",
       [&](ScriptedFile& file) {
         // The bytes match, but the file is no page, so the match must not count.
         file.content = code;
         file.kind = fs::attribute::Device;
       },
       Finding::Clean, -1, 0, 1, true},
      {"folder, whose read fails",
       [](ScriptedFile& file) {
         // The failed read is no error here: for a folder the finding is Clean and the error 0.
         file.readsFail = true;
         file.kind = fs::attribute::Directory;
       },
       Finding::Clean, -1, 0, 1, true},
      {"page whose read fails", [](ScriptedFile& file) { file.readsFail = true; },
       Finding::Unreadable, -1, ScriptedFile::ReadError, 1, true},
      {"read fails, Info too: the read's reason",
       [](ScriptedFile& file) {
         file.readsFail = true;
         file.kind.reset();
       },
       Finding::Unreadable, -1, ScriptedFile::ReadError, 1, true},
      {"a piece read whole, Info fails",
       [&](ScriptedFile& file) {
         // The full piece leaves open whether more follows, and without Info the search cannot
         // tell, so the page is Unreadable rather than Clean.
         file.content = dots;
         file.kind.reset();
       },
       Finding::Unreadable, -1, ScriptedFile::InfoError, 1, true},
      {"a match, Info fails",
       [&](ScriptedFile& file) {
         // A match alone does not make the page Infected; unless Info confirms the kind, it stays
         // Unreadable.
         file.content = code;
         file.kind.reset();
       },
       Finding::Unreadable, -1, ScriptedFile::InfoError, 1, true},
  };
  const std::unique_ptr<CodeMatcher> matcher = MakeMatcher({code});
  for (const Case& c : cases) {
    // A new file for each case starts the counters and the position at zero; the matcher is shared
    // by all cases.
    ScriptedFile file;
    c.make(file);
    Scratch scratch;
    const PageTest test = SearchPage(file, *matcher, scratch, piece);
    EXPECT_EQ(test.finding, c.finding) << c.name;
    EXPECT_EQ(test.offset, c.offset) << c.name;
    EXPECT_EQ(test.error, c.error) << c.name;
    EXPECT_EQ(file.reads, c.reads) << c.name;
    EXPECT_EQ(file.infoCalls > 0, c.asked) << c.name;
  }
}

TEST(IsInfected, NeedsAPageExtensionAndTheCode) {
  TempFolder folder;
  testing::TheTestScan().CodeToRemove = "<iframe src=evil>";
  WriteFile(folder / "a.htm", "x<iframe src=evil>y");
  // Same content as a.htm, so only the extension can make the answers differ. D.JS below shows
  // that upper case is accepted.
  WriteFile(folder / "b.txt", "x<iframe src=evil>y");
  WriteFile(folder / "c.PHP", "clean");
  WriteFile(folder / "D.JS", "<iframe src=evil>");
  EXPECT_TRUE(IsInfected(folder / "a.htm"));
  EXPECT_FALSE(IsInfected(folder / "b.txt"));
  EXPECT_FALSE(IsInfected(folder / "c.PHP"));
  EXPECT_TRUE(IsInfected(folder / "D.JS"));
  testing::TheTestScan().CodeToRemove.clear();
  EXPECT_FALSE(IsInfected(folder / "a.htm")) << "an empty code is never found";
}

TEST(IsInfected, OnlySearchesPages) {
  TempFolder folder;
  testing::TheTestScan().CodeToRemove = "<iframe>";
  WriteFile(folder / "b.txt", "<iframe>");
  // No failure is set up; it serves to count calls. Zero opens shows that the name alone ruled the
  // file out, before its content was touched.
  testing::FaultyFileSystem counting;
  fs::ScopedFileSystem scope(counting);
  EXPECT_FALSE(IsInfected(folder / "b.txt"));
  EXPECT_EQ(counting.Calls(testing::Operation::OpenForReading), 0);
  testing::TheTestScan().CodeToRemove.clear();
}

}  // namespace
}  // namespace pagescour
