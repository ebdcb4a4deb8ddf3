// A page read ahead by its first piece is searched as the page itself: a code before, across
// and after the piece's end is found at its offset, and a read that fails after the piece makes
// the page unreadable, never clean. Built for every system.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/CodeMatcher.h"
#include "engine/FirstPiece.h"
#include "engine/Infection.h"
#include "tests/support/Fixture.h"
#include "tests/support/ForwardingFileSystem.h"

namespace pagescour {
namespace {

using testing::TempFolder;
using testing::WriteFile;

constexpr std::size_t Piece = FirstPieceBuffers::PieceSize;
const std::string Code = "<iframe src=http://x.example/></iframe>";

// Markup of size bytes with the code at offset, or without it when offset is npos.
std::string Page(std::size_t size, std::size_t offset) {
  std::string page(size, 'a');
  for (std::size_t i = 0; i < size; i += 64) page[i] = '<';
  if (offset != std::string::npos) page.replace(offset, Code.size(), Code);
  return page;
}

// Reads that fail once the first piece has been read.
class FailingAfterFirstRead : public testing::ForwardingFileSystem {
 public:
  class File : public testing::ForwardingReadableFile {
   public:
    using ForwardingReadableFile::ForwardingReadableFile;
    std::int64_t Read(char* buffer, std::size_t size) override {
      if (++reads_ > 1) {
        fs::SetSystemError(5);
        return -1;
      }
      return ForwardingReadableFile::Read(buffer, size);
    }

   private:
    int reads_ = 0;
  };
  fs::Opened<fs::ReadableFile> OpenForReadingIn(fs::Folder& folder,
                                                const std::string& name) override {
    fs::Opened<fs::ReadableFile> file = folder.OpenForReading(name);
    if (!file) return file;
    return std::make_unique<File>(std::move(file).Take());
  }
};

TEST(FirstPiece, PageReadAheadIsSearchedAsThePageItself) {
  const std::size_t none = std::string::npos;
  const struct {
    const char* name;
    std::size_t size;
    std::size_t offset;
  } cases[] = {
      {"empty", 0, none},
      {"small, clean", 1000, none},
      {"small, infected", 1000, 300},
      {"ends just before the piece's end", Piece - 1, Piece - 1 - Code.size()},
      {"exactly one piece, code at its end", Piece, Piece - Code.size()},
      {"one byte more than the piece, clean", Piece + 1, none},
      {"code across the piece's end", 3 * Piece, Piece - 5},
      {"code just after the piece", 3 * Piece, Piece},
      {"code near the end of a long page", 5 * Piece + 17, 5 * Piece + 17 - Code.size()},
  };
  TempFolder root;
  std::unique_ptr<fs::Folder> folder = fs::SystemFileSystem().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  const std::unique_ptr<CodeMatcher> matcher = MakeMatcher({Code});
  auto buffers = std::make_shared<FirstPieceBuffers>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(root / "page.htm", Page(c.size, c.offset));
    // Tests read in pieces smaller and larger than the first piece.
    for (const std::size_t testerPiece : {std::size_t{4096}, DefaultReadPieceSize}) {
      std::unique_ptr<fs::ReadableFile> page = ReadFirstPiece(*folder, "page.htm", buffers);
      ASSERT_TRUE(page);
      Scratch scratch;
      const PageTest test = SearchPage(*page, *matcher, scratch, testerPiece);
      const bool infected = c.offset != none;
      EXPECT_EQ(test.finding, infected ? PageTest::Finding::Infected : PageTest::Finding::Clean);
      EXPECT_EQ(test.offset, infected ? static_cast<std::int64_t>(c.offset) : -1);
    }
  }
}

TEST(FirstPiece, AFailureAfterThePieceLeavesThePageUnreadable) {
  TempFolder root;
  WriteFile(root / "long.htm", Page(3 * Piece, std::string::npos));
  WriteFile(root / "short.htm", Page(100, std::string::npos));
  FailingAfterFirstRead fileSystem;
  std::unique_ptr<fs::Folder> folder = fileSystem.OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  const std::unique_ptr<CodeMatcher> matcher = MakeMatcher({Code});
  auto buffers = std::make_shared<FirstPieceBuffers>();
  Scratch scratch;

  std::unique_ptr<fs::ReadableFile> longPage = ReadFirstPiece(*folder, "long.htm", buffers);
  ASSERT_TRUE(longPage);
  const PageTest failed = SearchPage(*longPage, *matcher, scratch);
  EXPECT_EQ(failed.finding, PageTest::Finding::Unreadable);
  EXPECT_EQ(failed.error, 5u);

  // A page that ends within the piece needs no further read.
  std::unique_ptr<fs::ReadableFile> shortPage = ReadFirstPiece(*folder, "short.htm", buffers);
  ASSERT_TRUE(shortPage);
  EXPECT_EQ(SearchPage(*shortPage, *matcher, scratch).finding, PageTest::Finding::Clean);
  EXPECT_EQ(ReadFirstPiece(*folder, "missing.htm", buffers), nullptr);
}

}  // namespace
}  // namespace pagescour
