#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/Infection.h"
#include "engine/Repair.h"
#include "engine/state/ScanState.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/Fixture.h"
#include "tests/support/QuietHost.h"
#include "tests/support/Scan.h"

namespace pagescour {
namespace {

using testing::CleanFile;
using testing::FindCode;
using testing::NamesIn;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

const std::string Code = "<script src=http://bad.example/x.js></script>";

class Repair : public ::testing::Test {
 protected:
  void SetUp() override { TheScanState().CodeToRemove = Code; }
  void TearDown() override { TheScanState().CodeToRemove.clear(); }

  TempFolder site;
  TempFolder home;
  testing::ScopedHome scopedHome{home.Path()};
  testing::QuietHost host;
};

struct CleanCase {
  const char* name;
  std::string before;
  std::string after;
};

TEST_F(Repair, RemovesOnlyTheFirstOccurrence) {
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
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"}) << c.name;
  }
}

TEST_F(Repair, FileWithoutTheCodeFailsUntouched) {
  const std::string path = site / "page.htm";
  WriteFile(path, "clean page");
  EXPECT_FALSE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), "clean page");
  EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"page.htm"});
}

TEST_F(Repair, KeepsModeOwnerAndGroup) {
  for (mode_t mode : {0444, 0640, 0755, 0600}) {
    const std::string path = site / "page.htm";
    WriteFile(path, "x" + Code);
    ::chmod(path.c_str(), mode);
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), 1234, 2345), 0);
    }
    ASSERT_TRUE(CleanFile(host, path)) << std::oct << mode;
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(status.st_uid, 1234u);
      EXPECT_EQ(status.st_gid, 2345u);
    }
    EXPECT_EQ(ReadFile(path), "x");
  }
}

TEST_F(Repair, ExistingTempVirIsNeverTouched) {
  const std::string path = site / "page.htm";
  WriteFile(path, Code + "body");
  WriteFile(site / "temp.vir", "the user's own file");
  WriteFile(site / "temp.1.vir", "a leftover");
  EXPECT_TRUE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), "body");
  EXPECT_EQ(ReadFile(site / "temp.vir"), "the user's own file");
  EXPECT_EQ(ReadFile(site / "temp.1.vir"), "a leftover");
  EXPECT_EQ(NamesIn(site.Path()),
            (std::set<std::string>{"page.htm", "temp.vir", "temp.1.vir"}));
}

TEST_F(Repair, BackupKeepsTheFirstOriginalWithModeAndTime) {
  testing::QuietHost backupHost(true);
  const std::string path = site / "sub/a.htm";
  const std::string original = "<p>" + Code + Code;
  WriteFile(path, original);
  ::chmod(path.c_str(), 0640);
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  ASSERT_TRUE(CleanFile(backupHost, path));
  const std::string backup = home.Path() + "/!pagescour" + path + ".rename";
  EXPECT_EQ(ReadFile(backup), original);
  struct stat status {};
  ASSERT_EQ(::stat(backup.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_mtim.tv_sec, 1'000'000'000);
  EXPECT_EQ(status.st_mtim.tv_nsec, 123'456'789);

  // The second repair removes the second occurrence; the backup stays the first original.
  ASSERT_TRUE(CleanFile(backupHost, path));
  EXPECT_EQ(ReadFile(path), "<p>");
  EXPECT_EQ(ReadFile(backup), original);
  EXPECT_EQ(NamesIn(std::filesystem::path(backup).parent_path()),
            std::set<std::string>{"a.htm.rename"});
  EXPECT_EQ(backupHost.backupQuestions, 2);
}

TEST_F(Repair, NoBackupUnlessAsked) {
  const std::string path = site / "a.htm";
  WriteFile(path, Code);
  ASSERT_TRUE(CleanFile(host, path));
  EXPECT_FALSE(std::filesystem::exists(home.Path() + "/!pagescour"));
  EXPECT_EQ(host.backupQuestions, 1);
}

TEST_F(Repair, AnotherWritersChangeWins) {
  for (const char* change : {"append", "rewrite"}) {
    const std::string path = site / "a.htm";
    WriteFile(path, "head" + Code);
    testing::FaultyFileSystem watched;
    // The other writer acts while the cleaned copy is being made durable.
    watched.Before(testing::Operation::Flush, [&] {
      if (std::string(change) == "append") {
        std::ofstream(path, std::ios::app) << "appended";
      } else {
        WriteFile(path + ".new", "rewritten" + Code);
        std::filesystem::rename(path + ".new", path);
      }
    });
    fs::ScopedFileSystem scope(watched);
    EXPECT_FALSE(CleanFile(host, path)) << change;
    const std::string expected =
        std::string(change) == "append" ? "head" + Code + "appended" : "rewritten" + Code;
    EXPECT_EQ(ReadFile(path), expected) << change;
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"a.htm"}) << change;
  }
}

TEST_F(Repair, LargeFileIsRewrittenInPieces) {
  std::string content;
  for (int i = 0; i < 2000; ++i) content += "line " + std::to_string(i) + "\n";
  const std::size_t at = 4096 * 3 - 5;  // straddles a piece boundary
  std::string infected = content;
  infected.insert(at, Code);
  infected += Code;
  const std::string path = site / "big.html";
  WriteFile(path, infected);
  EXPECT_TRUE(CleanFile(host, path, 4096));
  EXPECT_EQ(ReadFile(path), content + Code);
}

TEST_F(Repair, FindsCodePastTwoGigabytesInASparseFile) {
  const std::string path = site / "huge.htm";
  const std::int64_t at = (std::int64_t{3} << 30) - 1000;
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(at);
    out << Code << "tail";
  }
  EXPECT_EQ(FindCode(Code, path), at);
}

}  // namespace
}  // namespace pagescour
