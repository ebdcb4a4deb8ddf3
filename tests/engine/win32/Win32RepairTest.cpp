// The safe repair on Windows: attribute words, security, streams and creation time kept,
// temporary names, backups on drive C.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/Repair.h"
#include "tests/engine/win32/Win32Fixture.h"
#include "tests/support/TestScan.h"
// After the fixture's windows.h, which leaves out the ReplaceFile macro these would bring.
#include <aclapi.h>
#include <sddl.h>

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
  void SetUp() override { testing::TheTestScan().CodeToRemove = Code; }
  void TearDown() override { testing::TheTestScan().CodeToRemove.clear(); }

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

// A reader that does not share deletion, as many do, holds the page when the copy is to
// replace it. One that lets go soon is waited for and the page cleaned; one that holds on
// keeps the page as it was, and the refusal is the reason told.
TEST_F(Win32Repair, ReaderWithoutDeleteSharingIsWaitedForAMoment) {
  const std::string path = site / "page.htm";
  for (const bool releasedSoon : {true, false}) {
    ASSERT_TRUE(WriteFile(path, Code + "body"));
    const HANDLE holder =
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::thread releaser;
    if (releasedSoon) {
      releaser = std::thread([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::CloseHandle(holder);
      });
    }
    PageOutcome outcome;
    const bool cleaned =
        CleanFile(host, path, {Code}, Occurrences::First, DefaultReadPieceSize, &outcome);
    if (releasedSoon) {
      releaser.join();
    } else {
      ::CloseHandle(holder);
    }
    EXPECT_EQ(cleaned, releasedSoon);
    EXPECT_EQ(ReadFile(path), releasedSoon ? "body" : Code + "body");
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"}) << releasedSoon;
    if (!releasedSoon) {
      ASSERT_TRUE(outcome.failure);
      EXPECT_EQ(outcome.failure->event, ScanEvent::RepairFailed);
      EXPECT_TRUE(outcome.failure->error == ERROR_SHARING_VIOLATION ||
                  outcome.failure->error == ERROR_ACCESS_DENIED)
          << outcome.failure->error;
    }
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

// Whether the volume of the file keeps alternate data streams; Wine's do not, and there
// "page.htm:note" would be a file of its own.
bool VolumeKeepsStreams(const std::string& path) {
  const HANDLE file = ::CreateFileW(testing::SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD flags = 0;
  const bool known =
      file != INVALID_HANDLE_VALUE &&
      ::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return known && (flags & FILE_NAMED_STREAMS) != 0;
}

// What the page carries beside its content, read by its path through the real calls; each part
// empty where the system (Wine) keeps none.
struct Carried {
  std::string dacl;    // the DACL in SDDL, with its protection and each ACE's inheritance
  std::string stream;  // the content of the stream "note"
  DWORD word = 0;
  FILETIME created{};
};

Carried CarriedBy(const std::string& path) {
  Carried carried;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring system = testing::SystemPath(path);
  if (::GetNamedSecurityInfoW(system.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
    LPWSTR text = nullptr;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
      carried.dacl = fs::win32::Utf8(text);
      ::LocalFree(text);
    }
    ::LocalFree(descriptor);
  }
  if (VolumeKeepsStreams(path)) carried.stream = testing::ReadLongFile(path + ":note");
  carried.word = testing::AttributesOf(path);
  const HANDLE file = ::CreateFileW(system.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::GetFileTime(file, &carried.created, nullptr, nullptr);
    ::CloseHandle(file);
  }
  return carried;
}

constexpr FILETIME GivenCreation = {0, 0x01C0F000};  // in 2001

// Gives the file a protected DACL with one explicit ACE for the Users group (read) beside the
// one for Administrators, the hidden word, a stream and a creation time in 2001.
bool GiveCarried(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:P(A;;FA;;;BA)(A;;FR;;;BU)", SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  const std::wstring system = testing::SystemPath(path);
  const bool secured = ::SetFileSecurityW(system.c_str(), DACL_SECURITY_INFORMATION, descriptor);
  ::LocalFree(descriptor);
  if (VolumeKeepsStreams(path)) testing::WriteLongFile(path + ":note", "a stream of the page");
  const HANDLE file = ::CreateFileW(system.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  const bool timed =
      file != INVALID_HANDLE_VALUE && ::SetFileTime(file, &GivenCreation, nullptr, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return secured && timed && testing::SetAttributes(path, FILE_ATTRIBUTE_HIDDEN);
}

// Through the real calls: what the page carries before the repair, it carries after it. Each
// part is compared where the system showed it on the page before the repair; the message tells
// which ones Wine did not store.
TEST_F(Win32Repair, ExplicitAceStreamHiddenWordAndCreationTimeSurviveTheRepair) {
  const std::string path = site / "page.htm";
  ASSERT_TRUE(WriteFile(path, "<p>" + Code + "</p>"));
  ASSERT_TRUE(GiveCarried(path));
  const Carried before = CarriedBy(path);
  ASSERT_NE(before.word & FILE_ATTRIBUTE_HIDDEN, 0u);
  ASSERT_TRUE(CleanFile(host, path)) << ::testing::PrintToString(host.events);
  EXPECT_EQ(testing::ReadLongFile(path), "<p></p>");
  const Carried after = CarriedBy(path);
  EXPECT_EQ(after.word & KeptBits, before.word & KeptBits);
  EXPECT_EQ(after.dacl, before.dacl);
  EXPECT_EQ(after.stream, before.stream);
  EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"});
  if (before.created.dwHighDateTime == GivenCreation.dwHighDateTime &&
      before.created.dwLowDateTime == GivenCreation.dwLowDateTime) {
    EXPECT_EQ(after.created.dwHighDateTime, before.created.dwHighDateTime);
    EXPECT_EQ(after.created.dwLowDateTime, before.created.dwLowDateTime);
  } else {
    std::printf("[ NOTE ] the system keeps no creation time given to a file\n");
  }
  if (before.dacl.find("(A;;FR;;;BU)") == std::string::npos) {
    std::printf("[ NOTE ] the system kept no explicit ACE on the page: %s\n", before.dacl.c_str());
  }
  if (before.stream.empty()) std::printf("[ NOTE ] the volume keeps no streams\n");
}

// A security descriptor that cannot be given to the copy (here a value no descriptor is,
// injected beside the page's own through the interface; Wine lets the process set any owner, so
// a refused owner cannot be had for real) fails the repair with the system's reason, the page
// and its folder as they were.
TEST_F(Win32Repair, SecurityThatCannotBeKeptFailsTheRepairUntouched) {
  const std::string path = site / "page.htm";
  const std::string infected = "<p>" + Code + "</p>";
  ASSERT_TRUE(WriteFile(path, infected));
  testing::FaultyFileSystem refusing;
  refusing.addedAttributes = {{"security", "no descriptor"}};
  fs::ScopedFileSystem scope(refusing);
  EXPECT_FALSE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), infected);
  EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"});
  EXPECT_EQ(host.events, std::vector<std::string>{"RepairFailed " +
                                                  std::to_string(ERROR_INVALID_SECURITY_DESCR)});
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
