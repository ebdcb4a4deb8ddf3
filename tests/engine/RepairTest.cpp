// The repair on real files, built for every system: what is cut, what is kept, temporary
// names, backups on request.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/engine/RepairFixture.h"

namespace pagescour {
namespace {

using testing::CleanFile;
using testing::FindCode;
using testing::NamesIn;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Each test writes real files into the fixture's temporary site folder, repairs them with
// CleanFile and compares the bytes left, the names in the folder and any backup with what is
// expected. The short form of the call cuts the fixture's Code once, while the longer form takes a
// list of codes, an Occurrences choice, a piece size and a report to fill. Table-driven tests
// rewrite the same page.htm for each row, so no row depends on the one before. The last test also
// puts a subclassed file system in place, which makes calls fail as a concurrent repair would.
struct CleanCase {
  const char* name;
  std::string before;
  std::string after;
};

TEST_F(Repair, RemovesOnlyTheFirstOccurrence) {
  // The binary row gives explicit lengths because a string built from the bare literal would end
  // at its first zero byte. In the row with three occurrences only the one after "a" goes, and the
  // other two stay where they were.
  const CleanCase cases[] = {
      {"file is the code", Code, ""},
      {"code at offset 0", Code + "<html>", "<html>"},
      {"code at the end", "<html>" + Code, "<html>"},
      {"three times", "a" + Code + "b" + Code + "c" + Code, "ab" + Code + "c" + Code},
      {"binary around it", std::string("\0\xff", 2) + Code + std::string("\0", 1),
       std::string("\0\xff\0", 3)},
  };
  for (const CleanCase& c : cases) {
    const std::string path = site / "page.htm";
    WriteFile(path, c.before);
    EXPECT_TRUE(CleanFile(host, path)) << c.name;
    EXPECT_EQ(ReadFile(path), c.after) << c.name;
    // An exact listing proves two things: no temporary name is left behind, and a page that was
    // nothing but the code remains as an empty file.
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"}) << c.name;
  }
}

TEST_F(Repair, FileWithoutTheCodeFailsUntouched) {
  const std::string path = site / "page.htm";
  WriteFile(path, "clean page");
  // With nothing to cut, the result is false, and the listing below must not show a half-made copy
  // either.
  EXPECT_FALSE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), "clean page");
  EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"});
}

TEST_F(Repair, ExistingTempVirIsNeverTouched) {
  const std::string path = site / "page.htm";
  WriteFile(path, Code + "body");
  // Both names are taken beforehand, so a repair that needs a temporary name has to find another
  // one. It may neither overwrite these two nor remove them when it tidies up.
  WriteFile(site / "temp.vir", "the user's own file");
  WriteFile(site / "temp.1.vir", "a leftover");
  EXPECT_TRUE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), "body");
  EXPECT_EQ(ReadFile(site / "temp.vir"), "the user's own file");
  EXPECT_EQ(ReadFile(site / "temp.1.vir"), "a leftover");
  EXPECT_EQ(NamesIn(site.Path()), (std::set<std::string>{"page.htm", "temp.vir", "temp.1.vir"}));
}

TEST_F(Repair, NoBackupUnlessAsked) {
  const std::string path = site / "a.htm";
  WriteFile(path, Code);
  ASSERT_TRUE(CleanFile(host, path));
  EXPECT_FALSE(std::filesystem::exists(home / "!pagescour"));
  // The host was asked exactly once and no folder appeared, so the missing backup comes from its
  // answer and not from a question that was never put.
  EXPECT_EQ(host.backupQuestions, 1);
}

TEST_F(Repair, LargeFileIsRewrittenInPieces) {
  std::string content;
  for (int i = 0; i < 2000; ++i) content += "line " + std::to_string(i) + "\n";
  // This is offset 12283, five bytes before the boundary at 12288, so the start of the code ends
  // one piece and the rest opens the next. A search that looked at each piece alone would miss it.
  const std::size_t at = 4096 * 3 - 5;  // straddles a piece boundary
  std::string infected = content;
  infected.insert(at, Code);
  // The second occurrence sits at the very end and must survive, which shows that everything after
  // the cut is copied unchanged.
  infected += Code;
  const std::string path = site / "big.html";
  WriteFile(path, infected);
  EXPECT_TRUE(CleanFile(host, path, 4096));
  EXPECT_EQ(ReadFile(path), content + Code);
}

struct SeveralCase {
  const char* name;
  std::vector<std::string> codes;
  Occurrences occurrences;
  std::string before;
  std::string after;
};

// Each row expects success, including the one whose page lacks one of its codes: a missing code is
// no failure while another is found.
TEST_F(Repair, SeveralCodesLoseEachTheirFirstOccurrenceOrEveryOne) {
  const std::string top = "<script src=//a.example/x.js></script>";
  const std::string bottom = "<iframe src=//b.example/></iframe>";
  // This is a prefix of top, so both match at the same offset. Cutting only the shorter match
  // would leave "x.js></script>" in the page, so the repair has to remove the union of the two
  // ranges.
  const std::string head = "<script src=//a.example/";  // overlaps top
  const SeveralCase cases[] = {
      {"one code is today's repair", {top}, Occurrences::First, "a" + top + "b" + top, "ab" + top},
      {"two codes",
       {top, bottom},
       Occurrences::First,
       top + "<html>" + bottom + "</html>" + bottom,
       "<html></html>" + bottom},
      {"a code the page lacks", {bottom, top}, Occurrences::First, "x" + top + "y", "xy"},
      {"overlapping codes lose their union",
       {head, top},
       Occurrences::First,
       "<p>" + top + "</p>",
       "<p></p>"},
      {"every occurrence, three times",
       {top},
       Occurrences::Every,
       top + "a" + top + "b" + top + "c",
       "abc"},
      {"every occurrence of two codes",
       {top, bottom},
       Occurrences::Every,
       bottom + top + "a" + top + bottom + "b" + top + bottom,
       "ab"},
      {"every occurrence of the same code twice in a row",
       {top},
       Occurrences::Every,
       "a" + top + top + top + "b",
       "ab"},
  };
  for (const SeveralCase& c : cases) {
    const std::string path = site / "page.htm";
    WriteFile(path, c.before);
    EXPECT_TRUE(CleanFile(host, path, c.codes, c.occurrences)) << c.name;
    EXPECT_EQ(ReadFile(path), c.after) << c.name;
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"}) << c.name;
  }
}

TEST_F(Repair, TellsWhatItFoundAndWhereTheBackupIs) {
  const std::string top = "<script>a()</script>";
  const std::string bottom = "<iframe src=x>";
  const std::string path = site / "page.htm";
  WriteFile(path, "<p>" + bottom + top + "</p>" + top);
  testing::QuietHost backingUp(true);
  backingUp.findingsWanted = true;
  PageOutcome report;
  // Pieces of 4 bytes: every occurrence lies across a piece boundary.
  ASSERT_TRUE(CleanFile(backingUp, path, {"<none>", top, bottom}, Occurrences::Every, 4, &report));
  ASSERT_TRUE(report.findings.has_value());
  EXPECT_EQ(report.findings->codes, (std::vector<std::size_t>{1, 2}));
  // Ranges are offset and length in the page as it was before the cut. "<p>" takes 3 bytes, bottom
  // 14 and top 20, giving {3, 14}, {17, 20} and, after the 4 bytes of "</p>", {41, 20}. The first
  // two touch but are still reported separately.
  EXPECT_EQ(report.findings->removed,
            (std::vector<ByteRange>{{3, bottom.size()},
                                    {3 + bottom.size(), top.size()},
                                    {7 + bottom.size() + top.size(), top.size()}}));
  EXPECT_EQ(report.backup, BackupOf(path));
  EXPECT_EQ(ReadFile(report.backup), "<p>" + bottom + top + "</p>" + top);
  EXPECT_EQ(ReadFile(path), "<p></p>");
}

// What another repair in the same scan does between two of this one's calls: it makes the
// backup folder this one was about to make, or takes "temp.vir" and gives it up again.
class AnotherRepairGetsThereFirst : public testing::ForwardingFileSystem {
 public:
  // The name's life decides which race is played. A kept folder is really created first, so the
  // caller's own attempt meets a genuine refusal with the folder in place; a passing "temp.vir" is
  // refused without being created, so the name is free again afterwards.
  fs::Result CreateFolderIn(fs::Folder& folder, const std::string& name,
                            fs::NameLife life) override {
    if (life == fs::NameLife::Passing) {
      if (name != "temp.vir" || tookTempVir) {
        return ForwardingFileSystem::CreateFolderIn(folder, name, life);
      }
      // Set before the refusal so that only the first attempt fails and a later one goes through.
      // The test also reads it to prove that the race took place.
      tookTempVir = true;
      return fs::Result::Failed(Exists());
    }
    (void)ForwardingFileSystem::CreateFolderIn(folder, name, life);
    return ForwardingFileSystem::CreateFolderIn(folder, name, life);  // refused: it exists now
  }
  // Refusing unnamed files pushes the repair to named temporaries; otherwise it might never ask
  // for "temp.vir".
  fs::Opened<fs::WritableFile> CreateUnnamedIn(fs::Folder&) override {
    return fs::Opened<fs::WritableFile>::Failed(0);
  }
  bool tookTempVir = false;

 private:
  // The number the system gives a name that exists.
  static fs::ErrorNumber Exists() {
    const testing::TempFolder folder;
    const std::unique_ptr<fs::Folder> open = fs::SystemFileSystem().OpenFolder(folder.Path());
    open->CreateFolder("x", fs::NameLife::Kept);
    open->CreateFolder("x", fs::NameLife::Kept);
    // The second creation of "x" fails because the first succeeded, which yields the running
    // system's own number without naming a platform constant. It is read before the local objects
    // are destroyed, as their cleanup could change it.
    return fs::LastSystemError();
  }
};

TEST_F(Repair, AnotherRepairOfTheSameScanTakingANameFirstIsNoFailure) {
  AnotherRepairGetsThereFirst racing;
  // The replacement file system needs the fixture's backup root, or the backup would not be where
  // BackupOf looks for it.
  racing.backupRoot = fileSystem.backupRoot;
  const fs::ScopedFileSystem raced(racing);
  const std::string path = site / "deep/page.htm";
  WriteFile(path, "<p>" + Code + "</p>");
  testing::QuietHost backingUp(true);
  PageOutcome report;
  ASSERT_TRUE(
      CleanFile(backingUp, path, {Code}, Occurrences::First, DefaultReadPieceSize, &report));
  EXPECT_TRUE(racing.tookTempVir);
  EXPECT_EQ(ReadFile(path), "<p></p>");
  EXPECT_EQ(ReadFile(BackupOf(path)), "<p>" + Code + "</p>");
  EXPECT_EQ(NamesIn(site / "deep"), std::set<std::string>{"page.htm"});
}

}  // namespace
}  // namespace pagescour
