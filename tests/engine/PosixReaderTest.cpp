// The POSIX reader around a replace: the replace leaves it open (its lease holds writers back
// until the rename is done), and a closed reader keeps what it knew but reads no more. And the
// POSIX listing, which reads a folder's entries in batches through the folder's own descriptor.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/fs/FileSystem.h"
#include "platform/linux/Descriptor.h"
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
  ASSERT_TRUE(file && file->Info());
  const fs::FileInfo before = *file->Info();
  ASSERT_TRUE(file->WatchForWriters());

  file->Close();
  ASSERT_TRUE(file->Info());
  EXPECT_EQ(file->Info()->identity, before.identity);
  EXPECT_EQ(file->Info()->attributes, before.attributes);
  char byte = 0;
  EXPECT_EQ(file->Read(&byte, 1), -1);
  EXPECT_FALSE(file->Rewind());
  file->Close();  // a second close changes nothing
  EXPECT_EQ(file->Read(&byte, 1), -1);
}

// The reader asks what the file is when first asked, not at the open, and keeps the answer:
// the open file's, told after a close too.
TEST(PosixReader, InfoIsTheFilesAtTheFirstAskAndKept) {
  TempFolder root;
  const std::string path = root / ".a.htm";
  WriteFile(path, "content");
  const std::unique_ptr<fs::Folder> folder = fs::SystemFileSystem().OpenFolder(root.Path());
  ASSERT_TRUE(folder);

  const std::unique_ptr<fs::ReadableFile> asked = folder->OpenForReading(".a.htm");
  ASSERT_TRUE(asked && asked->Info());
  EXPECT_EQ(asked->Info()->identity, folder->Query(".a.htm")->identity);
  EXPECT_TRUE(asked->Info()->IsRegularFile());
  EXPECT_NE(asked->Info()->attributes & fs::attribute::Hidden, 0u) << "the name's dot counts";
  WriteFile(path, "content grown");
  EXPECT_EQ(asked->Info()->identity.size, 7u) << "kept from the first ask";

  const std::unique_ptr<fs::ReadableFile> closed = folder->OpenForReading(".a.htm");
  ASSERT_TRUE(closed);
  closed->Close();
  ASSERT_TRUE(closed->Info()) << "closed before anyone asked";
  EXPECT_EQ(closed->Info()->identity, folder->Query(".a.htm")->identity);
}

// A FIFO that took a page's name after the listing is opened, without waiting for a writer, and
// passed over as no page: neither what a writer put in it nor the lack of it is a finding, and
// nothing opens it for a repair.
TEST(TestPage, AFifoThatTookAPagesNameIsNoPage) {
  TempFolder root;
  const std::string path = root / "x.htm";
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  testing::NoHost host;
  testing::PathScan scan(host, "<iframe>");
  std::string name;
  const std::unique_ptr<fs::Folder> folder = scan.FolderOf(path, name);
  ASSERT_TRUE(folder);
  const auto finding = [&] {
    return TestPage(scan.Context(), scan.ThreadScratch(), *folder, name).finding;
  };
  EXPECT_EQ(finding(), PageTest::Finding::Clean) << "no writer: its end at once";
  const fs::Descriptor writer(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(writer.Valid());
  EXPECT_EQ(finding(), PageTest::Finding::Clean) << "a writer, nothing written: the read fails";
  ASSERT_EQ(::write(writer.Get(), "<iframe>", 8), 8);
  EXPECT_EQ(finding(), PageTest::Finding::Clean) << "the code a writer put in it";
  // What a repair or a backup opens: nothing, and no reason of the system's.
  const fs::Opened<fs::ReadableFile> opened = fs::OpenRegularFile(*folder, name);
  EXPECT_FALSE(opened);
  EXPECT_EQ(opened.Error(), 0u);
}

// A folder of several batches is listed whole, each entry once and with its kind; a second
// listing starts again from the first entry; a listing outlives the folder it came from.
TEST(PosixListing, EveryEntryOnceAcrossBatchesAndAgain) {
  TempFolder root;
  std::set<std::string> expected = {".", "..", "sub", "link.htm", "pipe.htm", ".hidden.htm"};
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "a-page-with-a-name-of-some-length-" + std::to_string(i) + ".htm";
    ASSERT_TRUE(WriteFile(root / name, ""));
    expected.insert(name);
  }
  std::filesystem::create_directory(root / "sub");
  std::filesystem::create_symlink("sub", root / "link.htm");
  ASSERT_EQ(::mkfifo((root / "pipe.htm").c_str(), 0644), 0);
  ASSERT_TRUE(WriteFile(root / ".hidden.htm", ""));
  const auto listAll = [](fs::DirectoryEnumeration& listing) {
    std::map<std::string, fs::AttributeWord> seen;
    fs::DirectoryEntry entry;
    while (listing.Next(entry)) {
      EXPECT_TRUE(seen.emplace(entry.name, entry.attributes).second) << "twice: " << entry.name;
    }
    EXPECT_EQ(listing.Failure(), 0u);
    return seen;
  };

  std::unique_ptr<fs::Folder> folder = fs::SystemFileSystem().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  const std::unique_ptr<fs::DirectoryEnumeration> first = folder->List();
  ASSERT_TRUE(first);
  const std::map<std::string, fs::AttributeWord> seen = listAll(*first);
  std::set<std::string> names;
  for (const auto& [name, attributes] : seen) names.insert(name);
  EXPECT_EQ(names, expected);
  using namespace fs::attribute;
  EXPECT_EQ(seen.at("sub"), Directory);
  EXPECT_EQ(seen.at("link.htm"), ReparsePoint);
  EXPECT_EQ(seen.at("pipe.htm"), Device);
  EXPECT_EQ(seen.at(".hidden.htm"), Archive | Hidden);
  EXPECT_EQ(seen.at("a-page-with-a-name-of-some-length-0.htm"), Archive);
  ASSERT_TRUE(folder->Info());
  EXPECT_EQ(first->Device(), folder->Info()->identity.device);

  const std::unique_ptr<fs::DirectoryEnumeration> second = folder->List();
  ASSERT_TRUE(second);
  folder.reset();
  EXPECT_EQ(listAll(*second).size(), expected.size());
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
