// The folder walk over the Win32 backend: names of every script, paths past MAX_PATH, the
// attribute filter, the backup tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/Walk.h"
#include "tests/engine/win32/Win32Fixture.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/Scan.h"
#include "tests/support/TestScan.h"

namespace pagescour {
namespace {

using testing::ReadFile;
using testing::ScanFolder;
using testing::TempFolder;
using testing::WriteFile;

const std::string Code = "<iframe src=evil></iframe>";
// U+661E, whose code page 936 form (0x95 0x5C) ends in a backslash.
const std::string TrailBackslashName = "\xe6\x98\x9e";

// Writes down the shown entries and results, paths relative to the root.
class Recorder : public testing::TestSink {
 public:
  explicit Recorder(std::string root) : root_(std::move(root) + "\\") {}
  void ShowScanning(const std::string& path) override {
    events.push_back("show " + Relative(path));
  }
  void Result(const PageOutcome& outcome, const Tally&) override {
    const bool cleaned = outcome.treatment == Treatment::Cleaned;
    events.push_back((cleaned ? "cleaned " : "failed ") + Relative(outcome.path));
  }
  bool BackupWanted() override { return backup; }

  std::vector<std::string> events;
  bool backup = false;

 private:
  std::string Relative(const std::string& path) const {
    return path.starts_with(root_) ? path.substr(root_.size()) : path;
  }
  std::string root_;
};

// Adds attribute bits to listed entries by name, as a compressed volume would show them.
class ExtraBitsFileSystem : public testing::FaultyFileSystem {
 public:
  std::map<std::string, fs::AttributeWord> extraBits;

  fs::Opened<fs::DirectoryEnumeration> ListIn(fs::Folder& folder) override {
    fs::Opened<fs::DirectoryEnumeration> inner = FaultyFileSystem::ListIn(folder);
    if (!inner) return inner;
    return std::make_unique<Listing>(*this, std::move(inner).Take());
  }

 private:
  class Listing : public fs::DirectoryEnumeration {
   public:
    Listing(ExtraBitsFileSystem& owner, std::unique_ptr<fs::DirectoryEnumeration> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    bool Next(fs::DirectoryEntry& entry) override {
      if (!inner_->Next(entry)) return false;
      if (auto bits = owner_.extraBits.find(entry.name); bits != owner_.extraBits.end()) {
        entry.attributes |= bits->second;
      }
      return true;
    }
    std::uint64_t Device() const override { return inner_->Device(); }

   private:
    ExtraBitsFileSystem& owner_;
    std::unique_ptr<fs::DirectoryEnumeration> inner_;
  };
};

class Win32Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TheTestScan().CodeToRemove = Code;
    testing::TheTestScan().ScanActive = true;
    testing::TheTestScan().InfectedCount = testing::TheTestScan().CleanedCount =
        testing::TheTestScan().FailedCount = 0;
  }
  void TearDown() override {
    testing::TheTestScan().CodeToRemove.clear();
    testing::TheTestScan().ScanActive = false;
  }
  TempFolder root;
};

// The engine holds the name in UTF-8, where no byte of a character is a separator: the
// character whose code page 936 form ends in 0x5C is one name, level for level, in the walk and
// in the backup tree.
TEST_F(Win32Walk, FolderWhoseCodePageNameEndsInABackslashIsOneLevel) {
  const std::string folder = root / TrailBackslashName;
  testing::CreateFolders(folder);
  const std::string inside = TrailBackslashName + "\\a.htm";

  for (const std::string& start : {root.Path(), folder}) {
    ASSERT_TRUE(WriteFile(folder + "\\a.htm", "x" + Code));
    Recorder host(root.Path());
    host.backup = true;
    ScanFolder(host, start);
    std::vector<std::string> expected = {"show " + inside, "cleaned " + inside};
    if (start == root.Path()) expected.push_back("show " + TrailBackslashName);
    EXPECT_EQ(host.events, expected) << start;
    EXPECT_EQ(ReadFile(folder + "\\a.htm"), "x") << start;
    EXPECT_EQ(testing::WideNamesIn(folder), std::set<std::string>{"a.htm"}) << start;
  }
  // The test folder's place in the backup tree: where a name in it goes, less "\x.rename".
  const std::string backupOfName =
      fs::SystemFileSystem().Rules().BackupPath("C:\\!pagescour\\", root.Path() + "\\x");
  const std::string backupParent = backupOfName.substr(0, backupOfName.size() - 9);
  EXPECT_EQ(testing::WideNamesIn(backupParent), std::set<std::string>{TrailBackslashName});
  EXPECT_EQ(ReadFile(backupParent + "\\" + inside + ".rename"), "x" + Code);
  testing::RemoveTree(backupParent);
}

// Japanese, Korean and an emoji (a surrogate pair), none of which code page 936 can spell, and
// Chinese, which it can: each page is found, cleaned and backed up under its own full name, and
// the rows name it so (through the real wide calls).
TEST_F(Win32Walk, NamesOfEveryScriptAreFoundCleanedAndBackedUp) {
  const std::string names[] = {
      "\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8\\\xe7\xb4\xa2\xe5\xbc\x95.htm",  // ページ\索引.htm
      "\xed\x95\x9c\xea\xb5\xad\\\xed\x8e\x98\xec\x9d\xb4\xec\xa7\x80.htm",  // 한국\페이지.htm
      "\xf0\x9f\x98\x80.js",                                                 // 😀.js
      "\xe9\xa1\xb5.htm",                                                    // 页.htm
  };
  for (const std::string& name : names) {
    testing::CreateFolders(std::string(fs::SystemFileSystem().Rules().FolderPart(root / name)));
    ASSERT_TRUE(WriteFile(root / name, "x" + Code)) << name;
  }
  Recorder host(root.Path());
  host.backup = true;
  ScanFolder(host, root.Path());
  std::set<std::string> cleaned;
  for (const std::string& event : host.events) {
    if (event.starts_with("cleaned ")) cleaned.insert(event.substr(8));
  }
  EXPECT_EQ(cleaned, std::set<std::string>(std::begin(names), std::end(names)));
  const std::string backupOfName =
      fs::SystemFileSystem().Rules().BackupPath("C:\\!pagescour\\", root.Path() + "\\x");
  const std::string backupRoot = backupOfName.substr(0, backupOfName.size() - 9);
  for (const std::string& name : names) {
    EXPECT_EQ(ReadFile(root / name), "x") << name;
    EXPECT_EQ(ReadFile(backupRoot + "\\" + name + ".rename"), "x" + Code) << name;
  }
  testing::RemoveTree(backupRoot);
}

// Names that a typed path would change and only the "\\?\" form spells exactly: folders that
// end in a dot or a space, reserved device names. Found, cleaned and backed up through the real
// calls (Wine keeps such names on its Unix folders); the fixture writes and reads them exactly.
TEST_F(Win32Walk, NamesOnlyExactPathsSpellAreCleanedAndBackedUp) {
  const std::string names[] = {"dir.\\a.htm", "dir \\b.htm", "con\\c.htm", "aux.htm",
                               "nul.d\\d.htm"};
  // The fixture's own clean-up goes through the C++ library's plain paths, which take "aux.htm"
  // for the AUX device and never get past it (under Wine the removal loops): these entries go
  // by their exact paths first.
  struct ExactRemoval {
    std::vector<std::wstring> paths;
    ~ExactRemoval() {
      for (const std::wstring& path : paths) testing::RemoveSystemTree(path);
    }
  } removal;
  for (const std::string& name : names) {
    removal.paths.push_back(testing::ExactSystemPath(root / name.substr(0, name.find('\\'))));
    const std::size_t folder = name.find('\\');
    if (folder != std::string::npos) {
      ::CreateDirectoryW(testing::ExactSystemPath(root / name.substr(0, folder)).c_str(), nullptr);
    }
    ASSERT_TRUE(testing::WriteSystemFile(testing::ExactSystemPath(root / name), "x" + Code))
        << name;
  }
  Recorder host(root.Path());
  host.backup = true;
  ScanFolder(host, root.Path());
  std::set<std::string> cleaned;
  for (const std::string& event : host.events) {
    if (event.starts_with("cleaned ")) cleaned.insert(event.substr(8));
  }
  EXPECT_EQ(cleaned, std::set<std::string>(std::begin(names), std::end(names)));
  const std::string backupOfName =
      fs::SystemFileSystem().Rules().BackupPath("C:\\!pagescour\\", root.Path() + "\\x");
  const std::string backupRoot = backupOfName.substr(0, backupOfName.size() - 9);
  for (const std::string& name : names) {
    EXPECT_EQ(testing::ReadSystemFile(testing::ExactSystemPath(root / name)), "x") << name;
    EXPECT_EQ(
        testing::ReadSystemFile(testing::ExactSystemPath(backupRoot + "\\" + name + ".rename")),
        "x" + Code)
        << name;
  }
  removal.paths.push_back(testing::ExactSystemPath(backupRoot));
}

// A page 400 characters below the drive's root, past MAX_PATH (260), where only "\\?\" paths
// reach: found, cleaned and backed up, through the real calls.
TEST_F(Win32Walk, PageFarPastMaxPathIsCleanedAndBackedUp) {
  std::string folder = root.Path();
  for (int level = 0; folder.size() < 300; ++level) {
    folder += "\\level" + std::to_string(level) + std::string(40, 'd');
  }
  testing::CreateFolders(folder);
  const std::string page = folder + "\\" + std::string(400 - folder.size() - 5, 'p') + ".htm";
  ASSERT_EQ(page.size(), 400u);
  ASSERT_TRUE(testing::WriteLongFile(page, "<p>" + Code + "</p>"));
  Recorder host(root.Path());
  host.backup = true;
  ScanFolder(host, root.Path());
  const std::string relative = page.substr(root.Path().size() + 1);
  EXPECT_NE(std::find(host.events.begin(), host.events.end(), "cleaned " + relative),
            host.events.end())
      << ::testing::PrintToString(host.events);
  EXPECT_EQ(testing::ReadLongFile(page), "<p></p>");
  const std::string backup = fs::SystemFileSystem().Rules().BackupPath("C:\\!pagescour\\", page);
  EXPECT_EQ(testing::ReadLongFile(backup), "<p>" + Code + "</p>");
  const std::string backupOfName =
      fs::SystemFileSystem().Rules().BackupPath("C:\\!pagescour\\", root.Path() + "\\x");
  testing::RemoveTree(backupOfName.substr(0, backupOfName.size() - 9));
  testing::RemoveTree(root / "level0" + std::string(40, 'd'));
}

TEST_F(Win32Walk, EntriesWithHigherAttributeBitsArePassedOver) {
  for (const char* name : {"plain.htm", "hidden.htm", "unindexed.htm", "compressed.htm"}) {
    ASSERT_TRUE(WriteFile(root / name, Code));
  }
  ASSERT_TRUE(::SetFileAttributesA((root / "hidden.htm").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(
      ::SetFileAttributesA((root / "unindexed.htm").c_str(), FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
  ExtraBitsFileSystem fileSystem;
  // Compression cannot be switched on through the ANSI attribute call; the listing shows it.
  fileSystem.extraBits["compressed.htm"] = FILE_ATTRIBUTE_COMPRESSED;
  if ((testing::AttributesOf(root / "unindexed.htm") & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) == 0) {
    fileSystem.extraBits["unindexed.htm"] = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  }
  fs::ScopedFileSystem scope(fileSystem);
  Recorder host(root.Path());
  ScanFolder(host, root.Path());
  std::sort(host.events.begin(), host.events.end());
  EXPECT_EQ(host.events, (std::vector<std::string>{"cleaned hidden.htm", "cleaned plain.htm",
                                                   "show hidden.htm", "show plain.htm"}));
  EXPECT_EQ(ReadFile(root / "compressed.htm"), Code);
  EXPECT_EQ(ReadFile(root / "unindexed.htm"), Code);
  EXPECT_EQ(testing::AttributesOf(root / "hidden.htm") & 0x3F,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                (testing::AttributesOf(root / "hidden.htm") & FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(Win32Walk, BackupTreeIsNeverEnteredWhateverItsCase) {
  const std::string backups =
      "C:\\!pagescour\\walk-test-" + std::to_string(::GetCurrentProcessId());
  testing::CreateFolders(backups);
  ASSERT_TRUE(WriteFile(backups + "\\a.htm", Code));
  for (const std::string& start :
       {std::string("C:\\!pagescour"), std::string("c:\\!PAGESCOUR\\"), backups}) {
    Recorder host("C:");
    ScanFolder(host, start);
    EXPECT_TRUE(host.events.empty()) << start;
  }
  EXPECT_EQ(ReadFile(backups + "\\a.htm"), Code);
  testing::RemoveTree(backups);
}

}  // namespace
}  // namespace pagescour
