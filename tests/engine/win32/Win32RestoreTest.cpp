// The restore on Windows finds the backups the earlier backend made. That backend spoke the ANSI
// calls, so it reached a page or folder named outside code page 936 by its 8.3 short name, and
// its backups copy those names. Through the real calls: Wine gives such names short names of
// its own making and resolves them in paths, as Windows does on a volume that keeps them.
#include <gtest/gtest.h>

#include "engine/fs/WideText.h"
#include "tests/engine/RestoreFixture.h"
#include "tests/engine/win32/Win32Fixture.h"

namespace pagescour {
namespace {

using testing::ReadLongFile;
using testing::WriteLongFile;

// The last name of the path's short form; the name itself where the system keeps no short one.
std::string ShortNameOf(const std::string& path) {
  const std::u16string wide = fs::WideFromUtf8(path).value_or(u"");
  const auto* system = reinterpret_cast<const wchar_t*>(wide.c_str());
  std::wstring shortPath(MAX_PATH, L'\0');
  const DWORD length =
      ::GetShortPathNameW(system, shortPath.data(), static_cast<DWORD>(shortPath.size()));
  if (length == 0 || length >= shortPath.size()) return path.substr(path.rfind('\\') + 1);
  shortPath.resize(length);
  const std::u16string units(shortPath.begin(), shortPath.end());
  const std::string shortened = fs::Utf8FromWide(units);
  return shortened.substr(shortened.rfind('\\') + 1);
}

class Win32Restore : public RestoreFixture {
 protected:
  RestoreRecorder RunOn(const std::string& folder) {
    const std::unique_ptr<CodeMatcher> matcher = MakeMatcher({Code});
    std::atomic<bool> active{true};
    RestoreRequest request{*matcher, Occurrences::First, fileSystem, active, false, false, 3};
    RestoreRecorder recorder;
    RestoreFolder(request, recorder, folder);
    return recorder;
  }
};

// A Korean folder and page, outside code page 936: the backup lies under both short names and
// is put back whether the restore is given the site or the Korean folder itself.
TEST_F(Win32Restore, FindsBackupsTheEarlierBackendMadeUnderShortNames) {
  const std::string folder = site / "폴더";
  const std::string page = folder + "\\페이지.htm";
  testing::CreateFolders(folder);
  const std::string infected = "<p>" + Code + "</p>";
  ASSERT_TRUE(WriteLongFile(page, infected));
  const std::string shortFolder = ShortNameOf(folder), shortPage = ShortNameOf(page);
  if (shortFolder == "폴더" || shortPage == "페이지.htm") {
    GTEST_SKIP() << "this volume keeps no short names, so the earlier backend made no such backup";
  }
  const std::string backup = BackupOf(site / shortFolder + "\\" + shortPage);
  testing::CreateFolders(backup.substr(0, backup.rfind('\\')));
  ASSERT_TRUE(WriteLongFile(backup, infected));

  for (const std::string& given : {site.Path(), folder}) {
    SCOPED_TRACE(given);
    ASSERT_TRUE(WriteLongFile(page, "<p></p>"));  // as the earlier repair left it
    const RestoreRecorder restored = RunOn(given);
    ASSERT_EQ(restored.reports.size(), 1u);
    EXPECT_EQ(restored.reports[0].treatment, Treatment::Restored);
    EXPECT_EQ(restored.reports[0].backup, backup);
    EXPECT_EQ(ReadLongFile(page), infected);
    EXPECT_TRUE(restored.notices.empty());
  }
}

}  // namespace
}  // namespace pagescour
