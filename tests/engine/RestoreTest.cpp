// The undo of a repair on real files, built for every system: what is put back, what is left,
// what is told.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/engine/RestoreFixture.h"

namespace pagescour {
namespace {

using testing::ReadFile;
using testing::WriteFile;

using Recorder = RestoreRecorder;

// Infected pages are first repaired with a host that makes backups, then a restore runs over the
// same site, and the outcome for each page is compared along with the bytes on disk. The restore
// must be given the codes and Occurrences of the repair, because it puts a page back unforced only
// if the page equals what that repair makes of the backup. Outcomes are maps keyed by path, so
// comparing a whole map also proves that no other page was reported.
class Restore : public RestoreFixture {
 protected:
  testing::QuietHost backingUp{true};
};

TEST_F(Restore, PutsBackPagesAsTheRepairLeftThemAndOnlyThose) {
  const std::string bottom = "<iframe src=x></iframe>";
  const std::vector<std::string> codes = {Code, bottom};
  const std::string as = site / "as-left.htm", edited = site / "edited.php",
                    other = site / "sub/other.js", plain = site / "sub/plain.htm";
  // The repair takes the first Code and the only bottom, leaving "<p></p>" + Code. The edited page
  // below starts with those same bytes, so only its added tail tells it apart.
  const std::string infected = Code + "<p>" + bottom + "</p>" + Code;
  for (const std::string& path : {as, edited, other}) {
    WriteFile(path, infected);
    ASSERT_TRUE(testing::CleanFile(backingUp, path, codes, Occurrences::First));
  }
  // This page was never repaired and has no backup, so it must be absent from every map below.
  WriteFile(plain, "<p>never infected</p>");
  WriteFile(edited, "<p></p>" + Code + "edited");

  // The last argument asks for a dry run: matching pages are reported as Restorable, and the read
  // below shows that the page is still in its repaired state.
  Recorder dry = Run(codes, Occurrences::First, true);
  EXPECT_EQ(dry.Outcomes(),
            (std::map<std::string, RestoreOutcome>{{as, RestoreOutcome::Restorable},
                                                   {edited, RestoreOutcome::ChangedSince},
                                                   {other, RestoreOutcome::Restorable}}));
  EXPECT_EQ(ReadFile(as), "<p></p>" + Code);

  Recorder restored = Run(codes, Occurrences::First);
  EXPECT_EQ(restored.Outcomes(),
            (std::map<std::string, RestoreOutcome>{{as, RestoreOutcome::Restored},
                                                   {edited, RestoreOutcome::ChangedSince},
                                                   {other, RestoreOutcome::Restored}}));
  for (const PageOutcome& report : restored.reports) {
    EXPECT_EQ(report.backup, BackupOf(report.path));
    EXPECT_EQ(report.findings->codes, (std::vector<std::size_t>{0, 1}));
    // Offsets refer to the infected bytes: Code at 0, then bottom after Code and the 3 bytes of
    // "<p>". The loop includes the edited page, so a page left alone carries the same findings.
    EXPECT_EQ(report.findings->removed,
              (std::vector<ByteRange>{{0, Code.size()}, {Code.size() + 3, bottom.size()}}));
  }
  EXPECT_EQ(ReadFile(as), infected);
  EXPECT_EQ(ReadFile(other), infected);
  EXPECT_EQ(ReadFile(edited), "<p></p>" + Code + "edited");
  EXPECT_EQ(ReadFile(BackupOf(as)), infected) << "backups stay";
  EXPECT_EQ(testing::NamesIn(site / "sub"), (std::set<std::string>{"other.js", "plain.htm"}));

  // Pages equal to their backups are passed over; force puts back the edited one, and the
  // whole backup tree is walked when asked.
  EXPECT_EQ(Run(codes, Occurrences::First).Outcomes(),
            (std::map<std::string, RestoreOutcome>{{edited, RestoreOutcome::ChangedSince}}));
  // The arguments mean no dry run, force, and the whole backup tree. The other two pages already
  // equal their backups, and even force does not report them.
  EXPECT_EQ(Run(codes, Occurrences::First, false, true, true).Outcomes(),
            (std::map<std::string, RestoreOutcome>{{edited, RestoreOutcome::Restored}}));
  EXPECT_EQ(ReadFile(edited), infected);
}

TEST_F(Restore, UndoesOnlyTheRepairOfTheSameOptions) {
  const std::string path = site / "page.htm";
  const std::string infected = "a" + Code + "b" + Code + "c" + Code;
  WriteFile(path, infected);
  ASSERT_TRUE(testing::CleanFile(backingUp, path, {Code}, Occurrences::Every));
  // The repair left "abc". Cutting only the first occurrence from the backup would give "ab" +
  // Code + "c" + Code, which differs, so the page counts as changed; cutting every occurrence
  // gives "abc" and matches.
  EXPECT_EQ(Run({Code}, Occurrences::First).Outcomes(),
            (std::map<std::string, RestoreOutcome>{{path, RestoreOutcome::ChangedSince}}));
  EXPECT_EQ(Run({Code}, Occurrences::Every).Outcomes(),
            (std::map<std::string, RestoreOutcome>{{path, RestoreOutcome::Restored}}));
  EXPECT_EQ(ReadFile(path), infected);
}

TEST_F(Restore, APageGoneIsToldAndNothingIsMade) {
  const std::string path = site / "gone.htm";
  WriteFile(path, Code);
  ASSERT_TRUE(testing::CleanFile(backingUp, path, {Code}, Occurrences::First));
  ASSERT_TRUE(std::filesystem::remove(path));
  // Force is on here, yet it only overrides a changed page: a missing one is reported and not
  // created from its backup.
  EXPECT_EQ(Run({Code}, Occurrences::First, false, true).Outcomes(),
            (std::map<std::string, RestoreOutcome>{{path, RestoreOutcome::PageMissing}}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace pagescour
