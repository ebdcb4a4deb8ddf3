// The Win32 backend against the contract the engine relies on.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <map>

#include "engine/fs/FileSystem.h"
#include "engine/fs/win32/Handles.h"
#include "tests/engine/win32/Win32Fixture.h"

namespace pagescour {
namespace {

using testing::AttributesOf;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

fs::FileSystem& System() { return fs::SystemFileSystem(); }

std::unique_ptr<fs::DirectoryEnumeration> List(const std::string& path) {
  const auto folder = System().OpenFolder(path);
  if (!folder) return nullptr;
  return folder->List();
}

std::map<std::string, fs::AttributeWord> ListAll(const std::string& folder) {
  std::map<std::string, fs::AttributeWord> entries;
  const auto listing = List(folder);
  if (!listing) return entries;
  fs::DirectoryEntry entry;
  while (listing->Next(entry)) entries[entry.name] = entry.attributes;
  return entries;
}

TEST(Win32Listing, EveryEntryWithItsFullAttributeWord) {
  TempFolder root;
  ASSERT_TRUE(WriteFile(root / "plain.htm", "x"));
  ASSERT_TRUE(WriteFile(root / "secret.js", "x"));
  ASSERT_TRUE(WriteFile(root / "noext", "x"));
  ASSERT_TRUE(::CreateDirectoryA((root / "sub.js").c_str(), nullptr));
  ASSERT_TRUE(::SetFileAttributesA((root / "secret.js").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  for (const std::string& folder : {root.Path(), root.Path() + "\\"}) {
    const auto entries = ListAll(folder);
    ASSERT_EQ(entries.size(), 6u) << folder;  // ".", ".." and the four
    EXPECT_TRUE(entries.contains(".") && entries.contains(".."));
    EXPECT_EQ(entries.at("secret.js") & 0x3F,
              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | (entries.at("secret.js") & 0x20));
    EXPECT_TRUE(entries.at("sub.js") & fs::attribute::Directory);
    EXPECT_FALSE(entries.at("noext") & fs::attribute::Directory) << "*.* lists names without a dot";
  }
  EXPECT_EQ(System().OpenFolder(root / "missing"), nullptr);
  EXPECT_EQ(System().OpenFolder(root / "plain.htm"), nullptr);
  const auto folder = System().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->Path(), root.Path() + "\\");
  EXPECT_TRUE(folder->OpenFolder("sub.js"));
  EXPECT_EQ(folder->OpenFolder("plain.htm"), nullptr);
  EXPECT_EQ(folder->OpenFolder("missing"), nullptr);
}

// A drive is walked as one tree: every folder of a drive's path lists the serial of that
// drive's volume, the one its files' identities carry.
TEST(Win32Listing, DeviceIsTheVolumeSerialOfThePathsDrive) {
  TempFolder root;
  ASSERT_TRUE(::CreateDirectoryA((root / "sub").c_str(), nullptr));
  const auto top = List(root.Path());
  const auto sub = List(root / "sub");
  const auto info = System().Query(root.Path());
  ASSERT_TRUE(top && sub && info);
  EXPECT_EQ(top->Device(), sub->Device());
  EXPECT_EQ(top->Device(), info->identity.device);
  if (std::getenv("PAGESCOUR_TEST_DRIVES") != nullptr && root.Path().starts_with("C:")) {
    const TempFolder other("D:\\");  // an empty drive's root lists nothing and cannot be opened
    const auto otherDrive = List(other.Path());
    ASSERT_TRUE(otherDrive);
    EXPECT_NE(otherDrive->Device(), top->Device());
  }
}

TEST(Win32Paths, RootsAndTimes) {
  const std::pair<const char*, const char*> roots[] = {
      {"C:\\web\\a.htm", "C:\\"},
      {"d:", "d:\\"},
      {"\\\\server\\share\\dir\\", "\\\\server\\share\\"},
      {"\\\\server\\share", "\\\\server\\share\\"},
      {"\\\\server", ""},
      {"web\\a.htm", ""},
  };
  for (const auto& [path, root] : roots) EXPECT_EQ(fs::win32::RootOf(path), root) << path;

  // 1970, just before it, 2001 and the ends of the range, in the 100 ns steps of FILETIME.
  const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 100 * 100;
  const std::int64_t times[] = {0, -100, 1'000'000'000'123'456'700, limit, -limit};
  for (const std::int64_t time : times) {
    EXPECT_EQ(fs::win32::NanosecondsFromFileTime(fs::win32::FileTimeFromNanoseconds(time)), time)
        << time;
  }
  // Past the range (before 1677, after 2262) times saturate, never wrap.
  EXPECT_EQ(fs::win32::NanosecondsFromFileTime(FILETIME{0, 0}), -limit);
  EXPECT_EQ(fs::win32::NanosecondsFromFileTime(FILETIME{0xFFFFFFFFu, 0x7FFFFFFFu}), limit);
}

TEST(Win32Query, IdentityMatchesTheOpenFileUntilItChanges) {
  TempFolder root;
  const std::string path = root / "a.htm";
  ASSERT_TRUE(WriteFile(path, "first"));
  const auto folder = System().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  const auto queried = folder->Query("a.htm");
  std::unique_ptr<fs::ReadableFile> file = folder->OpenForReading("a.htm");
  ASSERT_TRUE(queried && file && file->Info());
  EXPECT_EQ(queried->identity, file->Info()->identity);
  file.reset();  // an open file cannot be replaced
  EXPECT_EQ(queried->identity.size, 5u);
  EXPECT_NE(queried->identity.inode, 0u) << "the file index takes part in the identity";
  EXPECT_TRUE(queried->IsRegularFile());

  ASSERT_TRUE(WriteFile(path + ".new", "other"));
  ASSERT_TRUE(::MoveFileExA((path + ".new").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
  const auto replaced = folder->Query("a.htm");
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced->identity, queried->identity) << "same size, another file";

  const auto folderInfo = System().Query(root.Path());
  ASSERT_TRUE(folderInfo);
  EXPECT_TRUE(folderInfo->IsFolder());
  EXPECT_FALSE(System().Query(root / "missing.htm"));
  EXPECT_FALSE(folder->Query("missing.htm"));
}

TEST(Win32Open, ReadsFilesSharedForWritingButNotFoldersOrLockedFiles) {
  TempFolder root;
  const std::string path = root / "a.htm";
  ASSERT_TRUE(WriteFile(path, "content"));
  const auto folder = System().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  {
    // Another program writes the file and lets others read and write it.
    const HANDLE writer =
        ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const auto file = folder->OpenForReading("a.htm");
    ASSERT_TRUE(file);
    char buffer[16] = {};
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 7);
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(file->Rewind());
    EXPECT_EQ(file->Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "con");
    ::CloseHandle(writer);
  }
  {
    const HANDLE locker =
        ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locker, INVALID_HANDLE_VALUE);
    EXPECT_EQ(folder->OpenForReading("a.htm"), nullptr) << "a file held without sharing";
    ::CloseHandle(locker);
  }
  ASSERT_TRUE(::CreateDirectoryA((root / "lib.js").c_str(), nullptr));
  EXPECT_EQ(folder->OpenForReading("lib.js"), nullptr);
  EXPECT_EQ(folder->OpenForReading("missing.htm"), nullptr);
}

// Each name reaches the engine in UTF-8 and goes back to the system unchanged, names the ANSI
// code page cannot spell among them. (Names only "\\?\" paths take as they are, with a final
// dot or space or a device's name, are left out: under Wine the test hung on them.) (A lone
// surrogate, which Wine cannot store in a name, is WideTextTest's.)
TEST(Win32Listing, EveryNameIsListedAndOpenedAsItIs) {
  TempFolder root;
  const std::wstring base = testing::SystemPath(root.Path()) + L"\\";
  const std::wstring names[] = {
      L"index.htm",
      L"\u9875.htm",              // 页, in code page 936
      L"\u30da\u30fc\u30b8.htm",  // ページ
      L"\ud398\uc774\uc9c0.htm",  // 페이지
      L"\U0001F600.js",           // an emoji, a surrogate pair
  };
  std::set<std::string> expected;
  for (const std::wstring& name : names) {
    const HANDLE file =
        ::CreateFileW((base + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << fs::win32::Utf8(name);
    DWORD written = 0;
    ::WriteFile(file, "x", 1, &written, nullptr);
    ::CloseHandle(file);
    expected.insert(fs::win32::Utf8(name));
  }
  const auto folder = System().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  const auto listing = folder->List();
  ASSERT_TRUE(listing);
  std::set<std::string> listed;
  fs::DirectoryEntry entry;
  while (listing->Next(entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    EXPECT_FALSE(entry.nameLost) << entry.name;
    listed.insert(entry.name);
    const auto file = folder->OpenForReading(entry.name);
    ASSERT_TRUE(file) << entry.name;
    char byte = 0;
    EXPECT_EQ(file->Read(&byte, 1), 1) << entry.name;
  }
  EXPECT_EQ(listed, expected);
  // A name that holds a separator or a stream's colon is no one entry of the folder.
  for (const char* name : {"a\\b", "a/b", "index.htm:hidden", "\xff.htm"}) {
    EXPECT_EQ(folder->OpenForReading(name), nullptr) << name;
    EXPECT_EQ(folder->CreateNew(name), nullptr) << name;
  }
}

// An original that is only its information, whose attributes a new file keeps.
class OriginalInfo final : public fs::ReadableFile {
 public:
  explicit OriginalInfo(fs::FileInfo info) : info_(info) {}
  const fs::FileInfo* Info() const override { return &info_; }
  fs::ErrorNumber InfoFailure() const override { return 0; }
  std::int64_t Read(char*, std::size_t) override { return -1; }
  fs::Result Rewind() override { return fs::Result::Failed(0); }
  void Close() override {}
  fs::Result WatchForWriters() override { return fs::Result::Done(); }
  bool WriterCameIn() const override { return false; }
  fs::Result ReadExtendedAttributes(fs::ExtendedAttributes& attributes) override {
    attributes = {};
    return fs::Result::Done();
  }

 private:
  fs::FileInfo info_;
};

TEST(Win32Create, NewOnlyWhereNothingIsAndWithTheKeptWord) {
  TempFolder root;
  ASSERT_TRUE(WriteFile(root / "temp.vir", "the user's"));
  ASSERT_TRUE(::CreateDirectoryA((root / "folder.vir").c_str(), nullptr));
  const auto folder = System().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->CreateNew("temp.vir"), nullptr);
  EXPECT_EQ(folder->CreateNew("folder.vir"), nullptr);
  EXPECT_EQ(ReadFile(root / "temp.vir"), "the user's");

  const std::string path = root / "copy.part";
  auto file = folder->CreateNew("copy.part");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Write("abc", 3));
  EXPECT_TRUE(file->Flush());
  fs::FileInfo original;
  original.attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
  OriginalInfo reader(original);
  EXPECT_TRUE(file->KeepAttributesOf(reader, fs::Ownership::Mine));
  const std::int64_t time = 1'000'000'000LL * 1'000'000'000 + 123'456'700;  // 2001, 100 ns steps
  EXPECT_TRUE(file->SetModifiedTime(time));
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Close()) << "a second close changes nothing";
  EXPECT_EQ(ReadFile(path), "abc");
  EXPECT_EQ(AttributesOf(path) & 0x3F, original.attributes);
  const auto info = System().Query(path);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->identity.modifiedNanoseconds, time);
}

TEST(Win32Move, NoReplaceLeavesAnExistingTargetAndRemoveIgnoresReadOnly) {
  TempFolder root;
  ASSERT_TRUE(WriteFile(root / "from", "new"));
  ASSERT_TRUE(WriteFile(root / "to", "first"));
  const auto folder = System().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->MoveNoReplace("from", "to"));
  EXPECT_EQ(ReadFile(root / "to"), "first");
  EXPECT_EQ(ReadFile(root / "from"), "new");
  EXPECT_TRUE(folder->MoveNoReplace("from", "free"));
  EXPECT_EQ(ReadFile(root / "free"), "new");

  ASSERT_TRUE(::SetFileAttributesA((root / "free").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(folder->RemoveFile("free"));
  EXPECT_FALSE(testing::Exists(root / "free"));
  EXPECT_FALSE(folder->RemoveFile("free"));
  ASSERT_TRUE(::CreateDirectoryA((root / "dir").c_str(), nullptr));
  EXPECT_FALSE(folder->RemoveFile("dir"));
  EXPECT_TRUE(folder->CreateFolder("made", fs::NameLife::Kept));
  EXPECT_FALSE(folder->CreateFolder("made", fs::NameLife::Kept));
  EXPECT_TRUE(folder->RemoveFolder("made"));
  EXPECT_FALSE(testing::Exists(root / "made"));
}

TEST(Win32Replace, ReadOnlyHiddenTargetGetsNewContentAndKeepsItsWord) {
  TempFolder root;
  const std::string target = root / "a.htm";
  ASSERT_TRUE(WriteFile(target, "old"));
  ASSERT_TRUE(WriteFile(root / "temp.vir", "new"));
  const DWORD word = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(::SetFileAttributesA(target.c_str(), word));
  // The caller's reader of the target is open: Windows replaces no open file, so the replace
  // closes it first, and it keeps what it knew.
  const auto folder = System().OpenFolder(root.Path());
  ASSERT_TRUE(folder);
  const auto original = folder->OpenForReading("a.htm");
  ASSERT_TRUE(original);
  ASSERT_TRUE(original->Info());
  const fs::FileIdentity identity = original->Info()->identity;
  EXPECT_TRUE(folder->ReplaceFile("temp.vir", "a.htm", *original));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(AttributesOf(target) & 0x3F, word | (AttributesOf(target) & 0x20));
  EXPECT_FALSE(testing::Exists(root / "temp.vir"));
  char byte = 0;
  EXPECT_EQ(original->Read(&byte, 1), -1) << "the reader was closed";
  ASSERT_TRUE(original->Info());
  EXPECT_EQ(original->Info()->identity, identity);

  // A move that cannot happen still gives the target its word back.
  const auto again = folder->OpenForReading("a.htm");
  ASSERT_TRUE(again);
  EXPECT_FALSE(folder->ReplaceFile("missing.vir", "a.htm", *again));
  EXPECT_FALSE(folder->ExchangeFiles("temp.vir", "a.htm")) << "Windows swaps no names";
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(AttributesOf(target) & 0x3F, word | (AttributesOf(target) & 0x20));
}

TEST(Win32Drives, LettersInOrderWithTheirKinds) {
  const std::vector<fs::Drive> drives = System().Drives();
  ASSERT_FALSE(drives.empty());
  char previous = '\0';
  bool sawC = false;
  for (const fs::Drive& drive : drives) {
    ASSERT_EQ(drive.root.size(), 3u) << drive.root;
    EXPECT_EQ(drive.root.substr(1), ":\\");
    EXPECT_GT(drive.root[0], previous) << "drive-letter order";
    previous = drive.root[0];
    EXPECT_EQ(static_cast<UINT>(drive.kind), ::GetDriveTypeA(drive.root.c_str())) << drive.root;
    if (drive.root == "C:\\") {
      sawC = true;
      EXPECT_EQ(drive.kind, fs::DriveKind::Fixed);
    }
  }
  EXPECT_TRUE(sawC);
  // The test script gives the prefix one drive of each kind it may name here.
  if (const char* expected = std::getenv("PAGESCOUR_TEST_DRIVES")) {
    std::string listed;
    for (const fs::Drive& drive : drives) {
      listed += std::string(1, drive.root[0]) + std::to_string(static_cast<int>(drive.kind)) + " ";
    }
    EXPECT_EQ(listed, std::string(expected) + " ");
  }
}

// Paths are UTF-8 whatever the ANSI code page: a byte 0x5C is always a separator, and no byte
// of a character is one.
TEST(Win32Rules, BackslashSeparatorsInUtf8Paths) {
  const fs::PathRules& rules = System().Rules();
  EXPECT_EQ(rules.Separator(), '\\');
  EXPECT_EQ(System().BackupRoot(), "C:\\!pagescour\\");
  EXPECT_EQ(rules.FolderPart("D:\\\xe6\x98\x9e\\a.htm"), "D:\\\xe6\x98\x9e\\");
  EXPECT_EQ(rules.FolderPart("D:\\\x95\\a.htm"), "D:\\\x95\\");
  EXPECT_EQ(rules.Extension("D:\\\xf0\x9f\x98\x80.js"), ".js");
}

}  // namespace
}  // namespace pagescour
