// The POSIX reader around a replace: the replace leaves it open (its lease holds writers back
// until the rename is done), and a closed reader keeps what it knew but reads no more.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/fs/FileSystem.h"
#include "tests/support/Fixture.h"
#include "tests/support/Scan.h"

namespace pagescour {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

std::string ReadAll(fs::ReadableFile& file) {
  std::string content;
  char buffer[16];
  for (std::int64_t count; (count = file.Read(buffer, sizeof buffer)) > 0;) {
    content.append(buffer, static_cast<std::size_t>(count));
  }
  return content;
}

TEST(PosixReader, ReplaceLeavesTheOriginalsReaderOpen) {
  TempFolder root;
  const std::string target = root / "a.htm";
  WriteFile(target, "old content");
  WriteFile(root / "temp.vir", "new");
  const std::unique_ptr<fs::Folder> folder = fs::SystemFileSystem().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  const std::unique_ptr<fs::ReadableFile> original = folder->OpenForReading("a.htm");
  ASSERT_TRUE(original);
  ASSERT_TRUE(original->WatchForWriters());

  EXPECT_TRUE(folder->ReplaceFile("temp.vir", "a.htm", *original));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(ReadAll(*original), "old content") << "the reader still holds the replaced file";
}

TEST(PosixReader, ClosedReaderKeepsItsInfoAndReadsNoMore) {
  TempFolder root;
  const std::string path = root / "a.htm";
  WriteFile(path, "content");
  const std::unique_ptr<fs::Folder> folder = fs::SystemFileSystem().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  const std::unique_ptr<fs::ReadableFile> file = folder->OpenForReading("a.htm");
  ASSERT_TRUE(file);
  const fs::FileInfo before = file->Info();
  ASSERT_TRUE(file->WatchForWriters());

  file->Close();
  EXPECT_EQ(file->Info().identity, before.identity);
  EXPECT_EQ(file->Info().attributes, before.attributes);
  char byte = 0;
  EXPECT_EQ(file->Read(&byte, 1), -1);
  EXPECT_FALSE(file->Rewind());
  file->Close();  // a second close changes nothing
  EXPECT_EQ(file->Read(&byte, 1), -1);
}

TEST(FindCode, LinksAreNeverOpened) {
  TempFolder folder;
  WriteFile(folder / "real.htm", "xx");
  std::filesystem::create_symlink(folder / "real.htm", folder / "link.htm");
  EXPECT_EQ(testing::FindCode("x", folder / "real.htm"), 0);
  EXPECT_EQ(testing::FindCode("x", folder / "link.htm"), -1);
}

}  // namespace
}  // namespace pagescour
