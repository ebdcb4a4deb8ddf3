// A run killed in the middle of a repair leaves its copy of the page (the cleaned one before
// the exchange, the original after it) only inside a folder that no one else may enter, so the
// web server never serves it; the next run removes that folder, and nothing a user made.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/TemporaryFile.h"
#include "tests/engine/RepairFixture.h"
#include "tests/support/PosixFixture.h"
#include "tests/support/WalkRecorder.h"

namespace pagescour {
namespace {

using testing::Operation;
using testing::ReadFile;
using testing::WriteFile;

constexpr uid_t Nobody = 65534;

// Whether a process of another user (the web server's, say) can open the file for reading.
bool OthersCanRead(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(2);
    std::ifstream file(path);
    ::_exit(file.is_open() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Leftovers : public Repair {
 protected:
  // Repairs the page in a child process that dies, as if killed, at the operation given.
  void RepairKilledAt(Operation operation, const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
      testing::FaultyFileSystem dying;
      dying.backupRoot = fileSystem.backupRoot;
      dying.Before(operation, [] { ::_exit(9); });
      fs::ScopedFileSystem inPlace(dying);
      testing::CleanFile(host, path);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "not killed at the step";
  }
};

TEST_F(Leftovers, AKilledRepairLeavesNothingReadableAndTheNextRunClearsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
  // Before the exchange the cleaned copy waits in the passing folder; after it, the original.
  struct Case {
    Operation killedAt;
    std::string left;
  };
  for (const Case& c :
       {Case{Operation::ExchangeFiles, "body"}, Case{Operation::RemoveFile, Code + "body"}}) {
    const std::string folder = site / "killed";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string page = folder + "/index.php";
    WriteFile(page, Code + "body");
    ::chmod(page.c_str(), 0644);
    // A user's own file and folder under such names are theirs, whatever they hold.
    WriteFile(folder + "/temp.vir", "the user's");
    std::filesystem::create_directory(folder + "/temp.2.vir");
    WriteFile(folder + "/temp.2.vir/temp.vir", "the user's too");

    RepairKilledAt(c.killedAt, page);
    const std::string passing = folder + "/temp.1.vir";
    EXPECT_EQ(testing::NamesIn(folder),
              (std::set<std::string>{"index.php", "temp.vir", "temp.1.vir", "temp.2.vir"}));
    EXPECT_EQ(testing::ModeOf(passing), static_cast<mode_t>(S_ISVTX | S_IRWXU));
    EXPECT_EQ(ReadFile(passing + "/temp.vir"), c.left) << "the copy it holds";
    EXPECT_FALSE(OthersCanRead(passing + "/temp.vir"));
    EXPECT_TRUE(OthersCanRead(page)) << "the page itself stays readable";

    testing::WalkRecorder walk(site.Path());
    testing::TheTestScan().ScanActive = true;
    testing::ScanFolder(walk, site.Path());
    testing::TheTestScan().ScanActive = false;
    EXPECT_EQ(walk.notices, std::vector<std::string>{"LeftoverRemoved killed/temp.1.vir 0"});
    EXPECT_EQ(testing::NamesIn(folder),
              (std::set<std::string>{"index.php", "temp.vir", "temp.2.vir"}));
    EXPECT_EQ(ReadFile(page), "body");
    EXPECT_EQ(ReadFile(folder + "/temp.vir"), "the user's");
    EXPECT_EQ(ReadFile(folder + "/temp.2.vir/temp.vir"), "the user's too");
  }
}

// A dry run changes nothing, and a passing folder of a repair under way (claimed) is no
// leftover.
TEST_F(Leftovers, ADryRunOrARepairUnderWayKeepsThePassingFolder) {
  const std::string folder = site / "busy";
  std::filesystem::create_directories(folder);
  const std::unique_ptr<fs::Folder> open = fileSystem.OpenFolder(folder);
  ASSERT_TRUE(open);
  ASSERT_TRUE(open->CreateFolder("temp.vir", fs::NameLife::Passing));
  EXPECT_EQ(testing::ModeOf(folder + "/temp.vir"), static_cast<mode_t>(S_ISVTX | S_IRWXU));

  testing::WalkRecorder dry(site.Path());
  dry.repair = false;
  testing::TheTestScan().ScanActive = true;
  testing::ScanFolder(dry, site.Path());
  testing::TheTestScan().ScanActive = false;
  EXPECT_TRUE(dry.notices.empty());

  const std::unique_ptr<fs::Folder> underWay = open->OpenFolder("temp.vir");
  ASSERT_TRUE(underWay && underWay->Claim());
  EXPECT_EQ(ClearLeftover(fileSystem, *open, "temp.vir"), Leftover::NotOurs);
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/temp.vir"));
}

TEST(TemporaryNames, OnlyTheRulesNames) {
  for (const char* name : {"temp.vir", "temp.1.vir", "temp.27.vir"}) {
    EXPECT_TRUE(IsTemporaryName(name)) << name;
  }
  for (const char* name : {"temp.0.vir", "temp..vir", "temp.x.vir", "temp.vir2", "Temp.vir",
                           "temp.1.vir.bak", "atemp.vir"}) {
    EXPECT_FALSE(IsTemporaryName(name)) << name;
  }
}

}  // namespace
}  // namespace pagescour
