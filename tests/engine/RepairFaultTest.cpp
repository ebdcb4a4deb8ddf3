// Fails every file-system call of a repair or a backup in turn and checks that nothing is
// ever lost: the original stays byte for byte, no temporary file remains, and the result
// says what happened.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "engine/Repair.h"
#include "engine/ScanContext.h"
#include "engine/match/CodeSearcher.h"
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
// The system's reason each failed call gives: a number no real call of these tests gives.
constexpr fs::ErrorNumber Reason = 1234;

const Operation AllOperations[] = {
    Operation::OpenFolder,     Operation::Query,
    Operation::OpenForReading, Operation::Read,
    Operation::Rewind,         Operation::CreateNew,
    Operation::Write,          Operation::Flush,
    Operation::KeepAttributes, Operation::SetModifiedTime,
    Operation::Close,          Operation::ReplaceFile,
    Operation::ExchangeFiles,  Operation::MoveNoReplace,
    Operation::RemoveFile,     Operation::CreateFolder,
    Operation::FlushFolder,    Operation::ReadExtendedAttributes,
    Operation::CreateUnnamed,  Operation::GiveName,
};

// The copies made without a name where the system allows, and named from the start.
const bool CopiesWithoutNames[] = {true, false};

std::string Mode(bool unnamed) { return unnamed ? "unnamed copies, " : "named copies, "; }

// One repair of the folder's a.htm as a scan runs it, over faulty. The calls that open the
// folder are not counted, and arm comes after them: the walk holds the folder open already.
// Small pieces, so reads and writes happen several times per file.
bool Repair(FaultyFileSystem& faulty, testing::QuietHost& host, const std::string& folderPath,
            const std::function<void(FaultyFileSystem&)>& arm = nullptr) {
  const std::unique_ptr<fs::Folder> folder = faulty.OpenFolder(folderPath);
  if (!folder) return false;
  faulty.ResetCounts();
  if (arm) arm(faulty);
  ScanOptions options;
  options.matcher = std::make_shared<CodeSearcher>(Code);
  options.pieceSize = 8;
  ScanCounts counts;
  const std::atomic<bool> active{true};
  const ScanContext context{options, faulty, active, counts, host};
  Scratch scratch;
  const BackupFirst backup = host.BackupWanted() ? BackupFirst::Yes : BackupFirst::No;
  const PageOutcome outcome = CleanFile(context, scratch, *folder, "a.htm", backup);
  for (const PageNotice& notice : outcome.notices) host.Notice(notice);
  return outcome.treatment == Treatment::Cleaned;
}

class RepairFaults : public ::testing::Test {
 protected:
  // A file system whose backups go to home, which makes copies without a name as unnamed says.
  std::unique_ptr<FaultyFileSystem> Faulty() {
    auto faulty = std::make_unique<FaultyFileSystem>();
    faulty->backupRoot = home / "!pagescour/";
    faulty->createsUnnamed = unnamed;
    return faulty;
  }
  // The repair with the count-th call of operation failing.
  bool RepairFailing(Operation operation, int count, testing::QuietHost& host,
                     const std::string& folder) {
    return Repair(*Faulty(), host, folder,
                  [&](FaultyFileSystem& faulty) { faulty.FailCall(operation, count, Reason); });
  }

  // How often each operation is called by a repair that succeeds.
  std::map<Operation, int> CountCalls(bool backup) {
    TempFolder site;
    WriteFile(site / "a.htm", Original);
    const auto counting = Faulty();
    testing::QuietHost host(backup);
    EXPECT_TRUE(Repair(*counting, host, site.Path()));
    std::map<Operation, int> calls;
    for (Operation operation : AllOperations) calls[operation] = counting->Calls(operation);
    return calls;
  }

  std::string BackupOf(const std::string& path) const {
    return fs::SystemFileSystem().Rules().BackupPath(home / "!pagescour/", path);
  }

  TempFolder home;
  bool unnamed = true;
};

// Names anywhere under root that a repair or a backup leaves only by mistake.
std::vector<std::string> StrayTemporaryFiles(const std::string& root) {
  std::vector<std::string> strays;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".vir") || name.ends_with(".part")) strays.push_back(entry.path().string());
  }
  return strays;
}

bool SystemSwapsNames() {
  TempFolder folder;
  WriteFile(folder / "a", "a");
  WriteFile(folder / "b", "b");
  const std::unique_ptr<fs::Folder> open = fs::SystemFileSystem().OpenFolder(folder.Path());
  return open && open->ExchangeFiles("a", "b") && ReadFile(folder / "a") == "b";
}

// Whether a folder held open can be moved away from under its holder while the holder still
// reaches its entries: POSIX moves it and the descriptor follows; Windows refuses to move it.
// Wine moves it while the backend, which goes by paths there, is left behind.
bool HeldFolderIsFollowedOrKept() {
  TempFolder site;
  std::filesystem::create_directory(site / "dir");
  const std::unique_ptr<fs::Folder> held = fs::SystemFileSystem().OpenFolder(site / "dir");
  std::error_code refused;
  std::filesystem::rename(site / "dir", site / "moved", refused);
  if (!held || !held->CreateNew("probe")) return false;
  return refused || std::filesystem::exists(site / "moved/probe");
}

// The stray files under root with their content.
// What a folder stands for among the strays' contents.
const std::string AFolder = "(a folder)";

std::map<std::string, std::string> StraysWithContent(const std::string& root) {
  std::map<std::string, std::string> strays;
  for (const std::string& stray : StrayTemporaryFiles(root)) {
    strays[stray] = std::filesystem::is_directory(stray) ? AFolder : ReadFile(stray);
  }
  return strays;
}

TEST_F(RepairFaults, EveryFailedStepLeavesTheOriginal) {
  for (const bool withoutNames : CopiesWithoutNames) {
    unnamed = withoutNames;
    const std::map<Operation, int> calls = CountCalls(false);
    // The repair tries the swap first; the plain replace is the fallback of a failed one.
    ASSERT_EQ(calls.at(Operation::ExchangeFiles), 1);
    ASSERT_EQ(calls.at(Operation::ReplaceFile), SystemSwapsNames() ? 0 : 1);
    for (const auto& [operation, count] : calls) {
      for (int call = 1; call <= count; ++call) {
        TempFolder site;
        const std::string path = site / "a.htm";
        WriteFile(path, Original);
        testing::QuietHost host(false);
        const bool cleaned = RepairFailing(operation, call, host, site.Path());

        const std::string where =
            Mode(unnamed) + testing::NameOf(operation) + " #" + std::to_string(call);
        // After the swap the file already lacks the code: a folder that cannot be flushed or
        // an original that cannot be removed from beside it is no reason to undo that. A
        // failed exchange falls back to the plain replace, a copy refused without a name to
        // one named from the start.
        const bool afterTheSwap = operation == Operation::FlushFolder ||
                                  operation == Operation::RemoveFile ||
                                  operation == Operation::ExchangeFiles;
        EXPECT_EQ(cleaned, afterTheSwap || operation == Operation::CreateUnnamed) << where;
        EXPECT_EQ(ReadFile(path), cleaned ? Cleaned : Original) << where;
        // A failed repair is told once, with the reason of the call that failed.
        EXPECT_EQ(host.events, cleaned ? std::vector<std::string>{}
                                       : std::vector<std::string>{"RepairFailed 1234"})
            << where;
        if (!cleaned) {
          EXPECT_EQ(host.eventPaths, std::vector<std::string>{path}) << where;
        }
        // An original that could not be removed stays whole beside its cleaned self.
        std::map<std::string, std::string> strays;
        if (operation == Operation::RemoveFile) {
          strays = {{site / "temp.vir", AFolder}, {site / "temp.vir/temp.vir", Original}};
        }
        EXPECT_EQ(StraysWithContent(site.Path()), strays) << where;
      }
    }
  }
}

// Another writer puts a new version in place just before the exchange: the repair undoes its
// swap. Whichever call of that fails, the writer's version is never lost and the repair fails.
TEST_F(RepairFaults, EveryFailedStepOfAnUndoneExchangeKeepsTheOtherWritersVersion) {
  const std::string Writer = "<html>the writer's version</html>";
  bool writerCame = false;
  auto run = [&](const TempFolder& site, Operation operation, int count) {
    writerCame = false;
    testing::QuietHost host(false);
    const auto faulty = Faulty();
    faulty->Before(Operation::ExchangeFiles, [&] {
      if (std::exchange(writerCame, true)) return;
      WriteFile(site / "a.new", Writer);
      std::filesystem::rename(site / "a.new", site / "a.htm");
    });
    return Repair(*faulty, host, site.Path(),
                  [&](FaultyFileSystem& armed) { armed.FailCall(operation, count); });
  };
  if (!SystemSwapsNames()) GTEST_SKIP() << "the system swaps no names";
  std::map<Operation, int> calls;
  {
    TempFolder site;
    WriteFile(site / "a.htm", Original);
    // A run that fails nothing, counting.
    auto counting = Faulty();
    counting->Before(Operation::ExchangeFiles, [&, done = false]() mutable {
      if (std::exchange(done, true)) return;
      WriteFile(site / "a.new", Writer);
      std::filesystem::rename(site / "a.new", site / "a.htm");
    });
    testing::QuietHost host(false);
    EXPECT_FALSE(Repair(*counting, host, site.Path()));
    EXPECT_EQ(ReadFile(site / "a.htm"), Writer);
    // Another writer's change is no failure of the system, and is told as what it is.
    EXPECT_EQ(host.events, std::vector<std::string>{"PageChanged 0"});
    for (Operation operation : AllOperations) calls[operation] = counting->Calls(operation);
  }
  ASSERT_EQ(calls.at(Operation::ExchangeFiles), 2);  // the swap and its undo
  for (const auto& [operation, count] : calls) {
    for (int call = 1; call <= count; ++call) {
      // The plain replace that follows a failed swap checks nothing more: the writer's window
      // that the swap closes is open there, as on a system without it.
      if (operation == Operation::ExchangeFiles && call == 1) continue;
      TempFolder site;
      const std::string path = site / "a.htm";
      WriteFile(path, Original);
      const std::string where =
          std::string(testing::NameOf(operation)) + " #" + std::to_string(call);
      EXPECT_FALSE(run(site, operation, call)) << where;
      const std::map<std::string, std::string> strays = StraysWithContent(site.Path());
      if (operation == Operation::ExchangeFiles) {
        // The undo failed: the writer's version is set aside in the private folder, under a
        // name no clearing of leftovers takes.
        EXPECT_EQ(ReadFile(path), Cleaned) << where;
        EXPECT_EQ(strays, (std::map<std::string, std::string>{
                              {site / "temp.vir", AFolder}, {site / "temp.vir/kept.vir", Writer}}))
            << where;
      } else {
        // A step that failed before the swap was tried left no room for the writer.
        EXPECT_EQ(ReadFile(path), writerCame ? Writer : Original) << where;
        // Only a cleaned copy that could not be removed may stay.
        std::map<std::string, std::string> expected;
        if (operation == Operation::RemoveFile) {
          expected = {{site / "temp.vir", AFolder}, {site / "temp.vir/temp.vir", Cleaned}};
        }
        EXPECT_EQ(strays, expected) << where;
      }
    }
  }
}

TEST_F(RepairFaults, FailedBackupStepsNeverStopTheRepairNorLeavePartialCopies) {
  for (const bool withoutNames : CopiesWithoutNames) {
    unnamed = withoutNames;
    const std::map<Operation, int> withoutBackup = CountCalls(false);
    for (const auto& [operation, count] : CountCalls(true)) {
      // Only the calls the backup adds: the later ones belong to the repair itself.
      const int backupCalls = count - withoutBackup.at(operation);
      for (int call = 1; call <= backupCalls; ++call) {
        TempFolder site;
        const std::string path = site / "a.htm";
        WriteFile(path, Original);
        testing::QuietHost host(true);
        const std::string where =
            Mode(unnamed) + testing::NameOf(operation) + " #" + std::to_string(call);

        EXPECT_TRUE(RepairFailing(operation, call, host, site.Path())) << where;
        EXPECT_EQ(ReadFile(path), Cleaned) << where;
        const std::string backup = BackupOf(path);
        if (std::filesystem::exists(backup)) {
          EXPECT_EQ(ReadFile(backup), Original) << where;
          EXPECT_EQ(host.events, std::vector<std::string>{}) << where;
        } else {
          // No backup: told, with a reason, and the page was cleaned all the same.
          ASSERT_EQ(host.events.size(), 1u) << where;
          EXPECT_TRUE(host.events[0].starts_with("BackupFailed ")) << where;
          EXPECT_NE(host.events[0], "BackupFailed 0") << where;
        }
        EXPECT_EQ(StrayTemporaryFiles(home.Path()), std::vector<std::string>{}) << where;
        EXPECT_EQ(StrayTemporaryFiles(site.Path()), std::vector<std::string>{}) << where;
        std::filesystem::remove_all(home / "!pagescour");
      }
    }
  }
}

TEST_F(RepairFaults, BackupThatCannotBeMadeIsToldAndTheRepairGoesOn) {
  TempFolder site;
  const std::string path = site / "a.htm";
  WriteFile(path, Original);
  // A file where the backup tree's folder should be.
  WriteFile(home / "!pagescour", "in the way");
  testing::QuietHost host(true);
  EXPECT_TRUE(Repair(*Faulty(), host, site.Path()));
  EXPECT_EQ(ReadFile(path), Cleaned);
  EXPECT_EQ(ReadFile(home / "!pagescour"), "in the way");
  EXPECT_EQ(host.events,
            std::vector<std::string>{"BackupFailed " + std::to_string(fs::NotAFolderError())});
  EXPECT_EQ(host.eventPaths, std::vector<std::string>{path});
}

// The page's folder renamed away before any one call of a repair, the backup's among them:
// every step reaches the page through the folder the repair holds open, so the outcome and the
// clean-up are those of a folder left alone, wherever it went.
TEST_F(RepairFaults, AFolderRenamedAwayAtAnyStepChangesNothing) {
  if (!HeldFolderIsFollowedOrKept()) GTEST_SKIP() << "a held folder moves away from its holder";
  for (const bool withoutNames : CopiesWithoutNames) {
    unnamed = withoutNames;
    for (const bool backup : {false, true}) {
      int calls = 0;
      {
        TempFolder site;
        WriteFile(site / "dir/a.htm", Original);
        const auto counting = Faulty();
        testing::QuietHost host(backup);
        ASSERT_TRUE(Repair(*counting, host, site / "dir"));
        calls = counting->AllCalls();
      }
      ASSERT_GT(calls, 8) << backup;
      for (int call = 1; call <= calls; ++call) {
        TempFolder site;
        WriteFile(site / "dir/a.htm", Original);
        bool tried = false;
        std::error_code refused;
        testing::QuietHost host(backup);
        const std::string where =
            Mode(unnamed) + (backup ? "with backup, call " : "call ") + std::to_string(call);

        EXPECT_TRUE(Repair(*Faulty(), host, site / "dir", [&](FaultyFileSystem& faulty) {
          faulty.BeforeCall(call, [&] {
            std::filesystem::rename(site / "dir", site / "moved", refused);
            tried = true;
          });
        })) << where;
        ASSERT_TRUE(tried) << where;
        // Windows refuses to move a folder the repair holds open; POSIX moves it.
        EXPECT_EQ(ReadFile(site / (refused ? "dir/a.htm" : "moved/a.htm")), Cleaned) << where;
        EXPECT_EQ(StraysWithContent(site.Path()), (std::map<std::string, std::string>{})) << where;
        if (backup) {
          EXPECT_EQ(ReadFile(BackupOf(site / "dir/a.htm")), Original) << where;
        }
        std::filesystem::remove_all(home / "!pagescour");
      }
    }
  }
}

}  // namespace
}  // namespace pagescour
