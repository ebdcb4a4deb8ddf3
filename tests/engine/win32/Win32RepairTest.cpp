// The safe repair on Windows: attribute words kept, temporary names, backups on drive C.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Repair.h"
#include "engine/state/ScanState.h"
#include "tests/engine/win32/Win32Fixture.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/QuietHost.h"
#include "tests/support/Scan.h"

namespace pagescour {
namespace {

using testing::AttributesOf;
using testing::CleanFile;
using testing::NamesIn;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

const std::string Code = "<script src=http://bad.example/x.js></script>";

// The bits a copy can carry; the system may add others of its own (archive, indexing).
constexpr DWORD KeptBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

class Win32Repair : public ::testing::Test {
 protected:
  void SetUp() override { TheScanState().CodeToRemove = Code; }
  void TearDown() override { TheScanState().CodeToRemove.clear(); }

  TempFolder site;
  testing::QuietHost host{false};
};

TEST_F(Win32Repair, AttributeWordSurvivesTheRepair) {
  const DWORD words[] = {
      FILE_ATTRIBUTE_READONLY,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY,
      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN,
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
      FILE_ATTRIBUTE_NORMAL,
  };
  for (const DWORD word : words) {
    const std::string path = site / "page.htm";
    ASSERT_TRUE(WriteFile(path, "<p>" + Code + "</p>"));
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), word));
    EXPECT_TRUE(CleanFile(host, path)) << std::hex << word;
    EXPECT_EQ(ReadFile(path), "<p></p>") << std::hex << word;
    EXPECT_EQ(AttributesOf(path) & KeptBits, word & KeptBits) << std::hex << word;
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"}) << std::hex << word;
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(Win32Repair, ExistingTempVirIsNeverTouched) {
  const std::string path = site / "page.htm";
  ASSERT_TRUE(WriteFile(path, Code + "body"));
  ASSERT_TRUE(WriteFile(site / "temp.vir", "the user's own file"));
  ASSERT_TRUE(::SetFileAttributesA((site / "temp.vir").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), "body");
  EXPECT_EQ(ReadFile(site / "temp.vir"), "the user's own file");
  EXPECT_EQ(AttributesOf(site / "temp.vir") & KeptBits,
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY});
  EXPECT_EQ(NamesIn(site.Path()), (std::set<std::string>{"page.htm", "temp.vir"}));
}

// Windows refuses to replace a file that another program holds open; the repair fails at
// the move and leaves no copy behind. Wine as root replaces it, so the refusal is injected.
TEST_F(Win32Repair, RefusedMoveLeavesFileWordAndFolderAsTheyWere) {
  const std::string path = site / "page.htm";
  const DWORD word = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(WriteFile(path, Code + "body"));
  ASSERT_TRUE(::SetFileAttributesA(path.c_str(), word));
  testing::FaultyFileSystem refusing;
  refusing.FailCall(testing::Operation::ReplaceFile, 1);
  fs::ScopedFileSystem scope(refusing);
  EXPECT_FALSE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), Code + "body");
  EXPECT_EQ(AttributesOf(path) & KeptBits, word);
  EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"})
      << "the read-only temporary copy is removed too";
}

// Held without sharing, the file cannot be read; held by a writer who shares reading and
// writing, it is read and cleaned but cannot be replaced. Either way it stays as it was.
TEST_F(Win32Repair, FileInUseFailsUntouched) {
  const std::string path = site / "page.htm";
  const DWORD word = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  struct Case {
    DWORD sharing;
    int moves;  // how far the repair got: to the move or not
  };
  for (const Case c : {Case{0, 0}, Case{FILE_SHARE_READ | FILE_SHARE_WRITE, 1}}) {
    const DWORD sharing = c.sharing;
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(WriteFile(path, Code + "body"));
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), word));
    const HANDLE holder =
        ::CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    testing::FaultyFileSystem counting;
    {
      fs::ScopedFileSystem scope(counting);
      EXPECT_FALSE(CleanFile(host, path)) << sharing;
    }
    EXPECT_EQ(counting.Calls(testing::Operation::ReplaceFile), c.moves) << sharing;
    ::CloseHandle(holder);
    EXPECT_EQ(ReadFile(path), Code + "body") << sharing;
    EXPECT_EQ(AttributesOf(path) & KeptBits, word) << sharing;
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"}) << sharing;
  }
}

// Another program changes the page while the cleaned copy is made durable, and the repair
// still holds the page open. A writer that lets others read writes it in place, and the
// repair steps back; a new version renamed over the page is refused by Windows while the
// page is open, and keeps its own name. Either way nothing written is lost.
TEST_F(Win32Repair, AnotherWritersChangeIsNeverLost) {
  for (const bool rename : {false, true}) {
    const std::string path = site / "a.htm";
    ASSERT_TRUE(WriteFile(path, "head" + Code));
    const std::string changed = rename ? "rewritten" + Code : "HEAD" + Code;
    bool written = false;
    testing::FaultyFileSystem watched;
    watched.Before(testing::Operation::Flush, [&] {
      if (rename) {
        WriteFile(path + ".new", changed);
        written = ::MoveFileExA((path + ".new").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
        return;
      }
      const HANDLE file =
          ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
      DWORD count = 0;
      written = file != INVALID_HANDLE_VALUE && ::WriteFile(file, "HEAD", 4, &count, nullptr);
      // Same size; a later time, as the system gives it once the writer is done.
      FILETIME later{};
      ::GetSystemTimeAsFileTime(&later);
      later.dwHighDateTime += 1;
      ::SetFileTime(file, nullptr, nullptr, &later);
      ::CloseHandle(file);
    });
    fs::ScopedFileSystem scope(watched);
    const bool cleaned = CleanFile(host, path);
    if (rename) {
      EXPECT_FALSE(written) << "a file open for reading is not replaced";
      EXPECT_TRUE(cleaned);
      EXPECT_EQ(ReadFile(path), "head");
      EXPECT_EQ(ReadFile(path + ".new"), changed);
      ::DeleteFileA((path + ".new").c_str());
    } else {
      EXPECT_TRUE(written) << "the repair shares writing";
      EXPECT_FALSE(cleaned);
      EXPECT_EQ(ReadFile(path), changed);
    }
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"a.htm"}) << rename;
  }
}

// The drives D: and E: come from the test script, which maps them to fresh folders.
class Win32Backup : public Win32Repair {
 protected:
  void SetUp() override {
    Win32Repair::SetUp();
    if (std::getenv("PAGESCOUR_TEST_DRIVES") == nullptr) {
      GTEST_SKIP() << "needs the drives D: and E: that scripts/test-windows maps";
    }
    ASSERT_EQ(::GetDriveTypeA("D:\\"), UINT{DRIVE_FIXED});
    ASSERT_EQ(::GetDriveTypeA("E:\\"), UINT{DRIVE_FIXED});
  }
  void TearDown() override {
    for (const char* path : {"D:\\site", "E:\\x.js", "C:\\!pagescour\\D", "C:\\!pagescour\\E"}) {
      testing::RemoveTree(path);
    }
    Win32Repair::TearDown();
  }
  testing::QuietHost backupHost{true};
};

TEST_F(Win32Backup, CopiesIntoTheTreeOnDriveCWithWordAndTime) {
  struct Case {
    std::string path;
    std::string backup;
  };
  const Case cases[] = {
      {"D:\\site\\a.htm", "C:\\!pagescour\\D\\site\\a.htm.rename"},
      {"E:\\x.js", "C:\\!pagescour\\E\\x.js.rename"},
  };
  for (const Case& c : cases) {
    testing::CreateFolders("D:\\site");
    const std::string original = "<p>" + Code + Code;
    ASSERT_TRUE(WriteFile(c.path, original)) << c.path;
    const DWORD word = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(::SetFileAttributesA(c.path.c_str(), word));
    const auto before = fs::SystemFileSystem().Query(c.path);
    ASSERT_TRUE(before);

    ASSERT_TRUE(CleanFile(backupHost, c.path)) << c.path;
    EXPECT_EQ(ReadFile(c.backup), original) << c.path;
    EXPECT_EQ(AttributesOf(c.backup) & KeptBits, word) << c.path;
    const auto backup = fs::SystemFileSystem().Query(c.backup);
    ASSERT_TRUE(backup) << c.backup;
    EXPECT_EQ(backup->identity.modifiedNanoseconds, before->identity.modifiedNanoseconds);

    // The second repair takes the second occurrence; the first backup stays.
    ASSERT_TRUE(CleanFile(backupHost, c.path)) << c.path;
    EXPECT_EQ(ReadFile(c.path), "<p>") << c.path;
    EXPECT_EQ(ReadFile(c.backup), original) << c.path;
    const std::string backupFolder(fs::SystemFileSystem().Rules().FolderPart(c.backup));
    EXPECT_EQ(NamesIn(backupFolder.substr(0, backupFolder.size() - 1)),
              std::set<std::string>{c.backup.substr(backupFolder.size())});
  }
}

}  // namespace
}  // namespace pagescour
