// The folder walk over the Win32 backend: double-byte names, the attribute filter, the
// backup tree.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/Walk.h"
#include "engine/state/ScanState.h"
#include "tests/engine/win32/Win32Fixture.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/Scan.h"

namespace pagescour {
namespace {

using testing::ReadFile;
using testing::ScanFolder;
using testing::TempFolder;
using testing::WriteFile;

const std::string Code = "<iframe src=evil></iframe>";
// One character of code page 936 whose second byte is a backslash.
const std::string TrailBackslashName = "\x95\x5C";

// Writes down the shown entries and results, paths relative to the root.
class Recorder : public ScanHost {
 public:
  explicit Recorder(std::string root) : root_(std::move(root) + "\\") {}
  void ShowScanning(const std::string& path) override {
    events.push_back("show " + Relative(path));
  }
  void ReportResult(const std::string& path, bool cleaned, std::int32_t, std::int32_t,
                    std::int32_t) override {
    events.push_back((cleaned ? "cleaned " : "failed ") + Relative(path));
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

  std::unique_ptr<fs::DirectoryEnumeration> ListIn(fs::Folder& folder) override {
    auto inner = FaultyFileSystem::ListIn(folder);
    if (!inner) return nullptr;
    return std::make_unique<Listing>(*this, std::move(inner));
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
    TheScanState().CodeToRemove = Code;
    TheScanState().ScanActive = true;
    TheScanState().InfectedCount = TheScanState().CleanedCount = TheScanState().FailedCount = 0;
  }
  void TearDown() override {
    TheScanState().CodeToRemove.clear();
    TheScanState().ScanActive = false;
  }
  TempFolder root;
};

TEST_F(Win32Walk, FolderWhoseNameEndsInATrailBackslash) {
  if (::GetACP() != 936) GTEST_SKIP() << "code page " << ::GetACP() << ", not 936";
  const std::string folder = root / TrailBackslashName;
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(WriteFile(folder + "\\a.htm", "x" + Code));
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
    EXPECT_EQ(testing::AnsiNamesIn(folder), std::set<std::string>{"a.htm"}) << start;
  }
  // The backup folders were made level by level at the real separators only.
  // The test folder's place in the backup tree: where a name in it goes, less "\x.rename".
  const std::string backupOfName =
      fs::SystemFileSystem().Rules().BackupPath("C:\\!pagescour\\", root.Path() + "\\x");
  const std::string backupParent = backupOfName.substr(0, backupOfName.size() - 9);
  EXPECT_EQ(testing::AnsiNamesIn(backupParent), std::set<std::string>{TrailBackslashName});
  EXPECT_EQ(ReadFile(backupParent + "\\" + inside + ".rename"), "x" + Code);
  testing::RemoveTree(backupParent);
}

// Writes a file by its UTF-16 name, which the ANSI calls may not be able to spell.
bool WriteWideFile(const std::wstring& path, const std::string& content) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool wrote = ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written,
                                 nullptr) != FALSE &&
                     written == content.size();
  ::CloseHandle(file);
  return wrote;
}

std::string ReadWideFile(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  char buffer[256];
  DWORD read = 0;
  ::ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  ::CloseHandle(file);
  return std::string(buffer, read);
}

std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                            static_cast<int>(wide.size()))));
  return wide;
}

// A Korean folder and an emoji page, which code page 936 cannot spell: the walk reaches and
// cleans them by their short names, and the rows show the paths it opened.
TEST_F(Win32Walk, NamesOutsideTheCodePageAreReachedByTheirShortNames) {
  const std::wstring korean = Wide(root.Path()) + L"\\\uD55C\uAD6D";  // 한국
  ASSERT_TRUE(::CreateDirectoryW(korean.c_str(), nullptr));
  ASSERT_TRUE(WriteWideFile(korean + L"\\\uD398\uC774\uC9C0.htm", "x" + Code));  // 페이지
  ASSERT_TRUE(WriteWideFile(Wide(root.Path()) + L"\\\U0001F600.js", "y" + Code));
  Recorder host(root.Path());
  ScanFolder(host, root.Path());
  std::vector<std::string> cleaned;
  for (const std::string& event : host.events) {
    EXPECT_EQ(event.find('?'), std::string::npos) << event;
    if (event.starts_with("cleaned ")) cleaned.push_back(event.substr(8));
  }
  ASSERT_EQ(cleaned.size(), 2u) << ::testing::PrintToString(host.events);
  for (const std::string& path : cleaned) {
    EXPECT_NE(path.find('~'), std::string::npos) << path << " is a short name";
    EXPECT_EQ(ReadFile(root / path).size(), 1u) << path;
  }
  // The pages keep their own names: replaced through the short name, not renamed to it.
  EXPECT_EQ(ReadWideFile(korean + L"\\\uD398\uC774\uC9C0.htm"), "x");
  EXPECT_EQ(ReadWideFile(Wide(root.Path()) + L"\\\U0001F600.js"), "y");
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
