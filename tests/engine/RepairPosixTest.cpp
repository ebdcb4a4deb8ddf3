// The repair where POSIX keeps more than Windows does: modes, owners and times, writers who
// rename over a page the repair holds open, sparse files past 2 GiB.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

TEST_F(Repair, BackupKeepsTheFirstOriginalWithModeAndTime) {
  testing::QuietHost backupHost(true);
  const std::string path = site / "sub/a.htm";
  const std::string original = "<p>" + Code + Code;
  WriteFile(path, original);
  ::chmod(path.c_str(), 0640);
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  ASSERT_TRUE(CleanFile(backupHost, path));
  const std::string backup = BackupOf(path);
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
    host.events.clear();
    EXPECT_FALSE(CleanFile(host, path)) << change;
    EXPECT_EQ(host.events, std::vector<std::string>{"PageChanged 0"}) << change;
    const std::string expected =
        std::string(change) == "append" ? "head" + Code + "appended" : "rewritten" + Code;
    EXPECT_EQ(ReadFile(path), expected) << change;
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"a.htm"}) << change;
  }
}

// The cleaned copy replaces this name only: the page's other names keep the infected file,
// and the host is told.
TEST_F(Repair, APageWithOtherNamesIsCleanedUnderThisNameAndTheOthersAreTold) {
  const std::string path = site / "a.htm";
  WriteFile(path, "x" + Code);
  ASSERT_EQ(::link(path.c_str(), (site / "other.htm").c_str()), 0);
  EXPECT_TRUE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), "x");
  EXPECT_EQ(ReadFile(site / "other.htm"), "x" + Code);
  EXPECT_EQ(host.events, std::vector<std::string>{"OtherLinksInfected 0"});
  EXPECT_EQ(host.eventPaths, std::vector<std::string>{path});
  // A page of one name is cleaned without a word.
  host.events.clear();
  EXPECT_TRUE(CleanFile(host, site / "other.htm"));
  EXPECT_EQ(host.events, std::vector<std::string>{});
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
