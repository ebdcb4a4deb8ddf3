// Fails every file-system call of a repair or a backup in turn and checks that nothing is
// ever lost: the original stays byte for byte, no temporary file remains, and the result
// says what happened.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Infection.h"
#include "engine/Repair.h"
#include "engine/state/ScanState.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/Fixture.h"
#include "tests/support/QuietHost.h"

namespace pagescour {
namespace {

using testing::FaultyFileSystem;
using testing::Operation;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

const std::string Code = "<iframe src=bad></iframe>";
const std::string Original = "<html>" + Code + "</html>";
const std::string Cleaned = "<html></html>";

const Operation AllOperations[] = {
    Operation::Query,       Operation::OpenForReading, Operation::Read,
    Operation::Rewind,      Operation::CreateNew,      Operation::Write,
    Operation::Flush,       Operation::KeepAttributes, Operation::SetModifiedTime,
    Operation::Close,       Operation::ReplaceFile,    Operation::MoveNoReplace,
    Operation::CreateFolder, Operation::FlushFolder,
};

// Small pieces, so reads and writes happen several times per file.
class RepairFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    TheScanState().CodeToRemove = Code;
    SetReadPieceSize(8);
  }
  void TearDown() override {
    TheScanState().CodeToRemove.clear();
    SetReadPieceSize(0);
  }

  // How often each operation is called by a repair that succeeds.
  std::map<Operation, int> CountCalls(bool backup) {
    TempFolder site, home;
    testing::ScopedHome scopedHome(home.Path());
    WriteFile(site / "a.htm", Original);
    FaultyFileSystem counting;
    fs::ScopedFileSystem scope(counting);
    testing::QuietHost host(backup);
    EXPECT_TRUE(CleanFile(host, site / "a.htm"));
    std::map<Operation, int> calls;
    for (Operation operation : AllOperations) calls[operation] = counting.Calls(operation);
    return calls;
  }
};

// Names anywhere under root that a repair or a backup leaves only by mistake.
std::vector<std::string> StrayTemporaryFiles(const std::string& root) {
  std::vector<std::string> strays;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".vir") || name.ends_with(".part")) strays.push_back(entry.path());
  }
  return strays;
}

TEST_F(RepairFaults, EveryFailedStepLeavesTheOriginal) {
  for (const auto& [operation, count] : CountCalls(false)) {
    for (int call = 1; call <= count; ++call) {
      TempFolder site;
      const std::string path = site / "a.htm";
      WriteFile(path, Original);
      FaultyFileSystem faulty;
      faulty.FailCall(operation, call);
      fs::ScopedFileSystem scope(faulty);
      testing::QuietHost host(false);
      const bool cleaned = CleanFile(host, path);

      const std::string where = std::string(testing::NameOf(operation)) + " #" +
                                std::to_string(call);
      // Flushing the folder comes after the file was replaced: too late to undo, and the
      // file does lack the code.
      EXPECT_EQ(cleaned, operation == Operation::FlushFolder) << where;
      EXPECT_EQ(ReadFile(path), cleaned ? Cleaned : Original) << where;
      EXPECT_EQ(StrayTemporaryFiles(site.Path()), std::vector<std::string>{}) << where;
    }
  }
}

TEST_F(RepairFaults, FailedBackupStepsNeverStopTheRepairNorLeavePartialCopies) {
  const std::map<Operation, int> withoutBackup = CountCalls(false);
  for (const auto& [operation, count] : CountCalls(true)) {
    // Only the calls the backup adds: the later ones belong to the repair itself.
    const int backupCalls = count - withoutBackup.at(operation);
    for (int call = 1; call <= backupCalls; ++call) {
      TempFolder site, home;
      testing::ScopedHome scopedHome(home.Path());
      const std::string path = site / "a.htm";
      WriteFile(path, Original);
      FaultyFileSystem faulty;
      faulty.FailCall(operation, call);
      fs::ScopedFileSystem scope(faulty);
      testing::QuietHost host(true);
      const std::string where = std::string(testing::NameOf(operation)) + " #" +
                                std::to_string(call);

      EXPECT_TRUE(CleanFile(host, path)) << where;
      EXPECT_EQ(ReadFile(path), Cleaned) << where;
      const std::string backup = home.Path() + "/!pagescour" + path + ".rename";
      if (std::filesystem::exists(backup)) {
        EXPECT_EQ(ReadFile(backup), Original) << where;
      }
      EXPECT_EQ(StrayTemporaryFiles(home.Path()), std::vector<std::string>{}) << where;
      EXPECT_EQ(StrayTemporaryFiles(site.Path()), std::vector<std::string>{}) << where;
    }
  }
}

TEST_F(RepairFaults, BackupThatCannotBeMadeIsSilent) {
  TempFolder site, home;
  testing::ScopedHome scopedHome(home.Path());
  const std::string path = site / "a.htm";
  WriteFile(path, Original);
  // A file where the backup tree's folder should be.
  WriteFile(home / "!pagescour", "in the way");
  testing::QuietHost host(true);
  EXPECT_TRUE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), Cleaned);
  EXPECT_EQ(ReadFile(home / "!pagescour"), "in the way");
}

}  // namespace
}  // namespace pagescour
