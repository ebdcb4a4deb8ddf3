// pagescour-cli killed with SIGKILL at random moments, many times over, with and without
// backups: after every kill each page is whole, either as it was or as cleaned, with its
// mode and owner; every backup present is whole; a rerun finishes the job, undisturbed by
// what the kills left behind. Where the file system makes files without a name, copies are
// named only in the moment before the exchange: a kill leaves at most one, whole (the cleaned
// page before the exchange, the original after it), each inside a folder no one else may enter,
// and never a ".part"; the rerun clears those folders. Seeded:
// PAGESCOUR_KILL_SEED=N replays a run; PAGESCOUR_KILLS=N and PAGESCOUR_KILL_SECONDS=S bound the
// kills per mode (40, 60 s).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "engine/OrderedScan.h"
#include "engine/TemporaryFile.h"
#include "tests/reliability/CliRun.h"
#include "tests/support/PosixFixture.h"

namespace pagescour {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;
using Clock = std::chrono::steady_clock;

const std::string Code = "<script src=http://bad.example/x.js></script>";
constexpr uid_t Nobody = 65534;

struct Page {
  std::string original;
  std::string cleaned;
  mode_t mode;
  uid_t owner;
};

unsigned long FromEnvironment(const char* name, unsigned long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::stoul(value) : fallback;
}

bool EndsWith(const std::string& text, std::string_view end) { return text.ends_with(end); }

// Whether the file system of the folder makes files without a name (O_TMPFILE).
bool MakesUnnamedFiles(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

uid_t OwnerOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_uid;
}

// The program's options for its threads: as many as the machine has cores, or one.
class CrashSafety : public ::testing::TestWithParam<std::vector<std::string>> {
 protected:
  // Pages of many sizes, four of them larger than a read piece, in every mode a page may
  // have; one folder belongs to someone else. Beside them a text file with the code and a
  // clean page, which no run may touch.
  void MakeTree() {
    for (int folder = 0; folder < 8; ++folder) {
      for (int number = 0; number < 25; ++number) {
        const std::string path =
            site / ("f" + std::to_string(folder) + "/p" + std::to_string(number) + ".htm");
        std::string head = "<html><p>";
        head.append(number * 37 % 500, 'h');
        head += "</p>";
        std::string tail = "<body>" + std::to_string(folder * 100 + number) + "</body></html>";
        if (number == 0 && folder % 2 == 0) tail += std::string(3 << 20, 't');
        const mode_t modes[] = {0644, 0600, 0444, 0755};
        pages[path] = Page{head + Code + tail, head + tail, modes[number % 4],
                           folder == 7 ? Nobody : ::geteuid()};
      }
    }
    RestorePages();
    WriteFile(site / "f0/notes.txt", Code);
    WriteFile(site / "f0/clean.htm", "<html></html>");
  }

  void RestorePages() {
    for (const auto& [path, page] : pages) {
      std::filesystem::remove(path);
      WriteFile(path, page.original);
      ::chmod(path.c_str(), page.mode);
      if (::geteuid() == 0) ::chown(path.c_str(), page.owner, page.owner);
    }
  }

  // Checks what a kill left; counts the temporary files it finds.
  void CheckEverythingWhole(bool backups, const std::string& when) {
    temporaryFiles = 0;
    int cleaned = 0;
    for (const auto& [path, page] : pages) {
      const std::string content = ReadFile(path);
      ASSERT_TRUE(content == page.original || content == page.cleaned)
          << when << ": " << path << " is neither its original nor cleaned (" << content.size()
          << " bytes)";
      cleaned += content == page.cleaned;
      struct stat status {};
      ASSERT_EQ(::lstat(path.c_str(), &status), 0) << when << path;
      EXPECT_EQ(status.st_mode & 07777, page.mode) << when << path;
      if (::geteuid() == 0) {
        EXPECT_EQ(status.st_uid, page.owner) << when << path;
      }
    }
    EXPECT_EQ(ReadFile(site / "f0/notes.txt"), Code) << when;
    EXPECT_EQ(ReadFile(site / "f0/clean.htm"), "<html></html>") << when;
    leftoverFolders = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(site.Path())) {
      const std::string path = entry.path().string();
      const std::string name = entry.path().filename().string();
      if (entry.is_directory()) {
        if (IsTemporaryName(name)) {
          ++leftoverFolders;
          // No one else may enter it: whatever it holds, the web server cannot read.
          EXPECT_EQ(testing::ModeOf(path), static_cast<mode_t>(S_ISVTX | S_IRWXU)) << when << path;
          EXPECT_EQ(OwnerOf(path), ::geteuid()) << when << path;
        }
        continue;
      }
      if (pages.contains(path) || EndsWith(path, "notes.txt") || EndsWith(path, "clean.htm")) {
        continue;
      }
      ASSERT_TRUE(name.starts_with("temp.") && name.ends_with(".vir")) << when << path;
      ASSERT_TRUE(IsTemporaryName(std::filesystem::path(FolderOf(path)).filename().string()))
          << when << ": " << path << " lies beside the pages, not in a private folder";
      ++temporaryFiles;
      // Named only once whole, just before the exchange: one of the folder's pages, cleaned
      // or, after the exchange, original.
      if (unnamedCopies) {
        EXPECT_TRUE(IsWholePageOf(FolderOf(FolderOf(path)), ReadFile(path)))
            << when << ": " << path << " was named before it was whole";
      }
    }
    if (backups) CheckBackups(when);
    cleanedPages = cleaned;
  }

  // Each backup present is the page's original, whole, with the page's mode.
  void CheckBackups(const std::string& when) {
    const std::string root = home / "!pagescour";
    if (!std::filesystem::exists(root)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_directory()) continue;
      const std::string path = entry.path().string();
      if (EndsWith(path, ".part")) {
        EXPECT_FALSE(unnamedBackups)
            << when << ": " << path << " is a backup named before it was whole";
        continue;
      }
      ASSERT_TRUE(EndsWith(path, ".rename")) << when << path;
      const std::string page = path.substr(root.size(), path.size() - root.size() - 7);
      ASSERT_TRUE(pages.contains(page)) << when << path;
      ASSERT_EQ(ReadFile(path), pages[page].original) << when << ": backup of " << page;
      EXPECT_EQ(testing::ModeOf(path), pages[page].mode) << when << path;
      ++backupsSeen;
    }
  }

  bool IsWholePageOf(const std::string& folder, const std::string& content) const {
    for (const auto& [path, page] : pages) {
      if (FolderOf(path) == folder && (content == page.original || content == page.cleaned)) {
        return true;
      }
    }
    return false;
  }

  std::vector<std::string> Arguments(bool backups) const {
    std::vector<std::string> arguments = GetParam();
    arguments.insert(arguments.end(), {"-q", "-c", Code, site.Path()});
    if (backups) arguments.insert(arguments.begin(), "-b");
    return arguments;
  }

  void KillManyTimes(bool backups);

  TempFolder site, home, scratch;
  std::map<std::string, Page> pages;
  int temporaryFiles = 0;
  int leftoverFolders = 0;
  int cleanedPages = 0;
  int backupsSeen = 0;
  const bool unnamedCopies = MakesUnnamedFiles(site.Path());
  const bool unnamedBackups = MakesUnnamedFiles(home.Path());
};

void CrashSafety::KillManyTimes(bool backups) {
  const unsigned long seed = FromEnvironment("PAGESCOUR_KILL_SEED", std::random_device{}());
  const unsigned long kills = FromEnvironment("PAGESCOUR_KILLS", 40);
  const char* mode = backups ? "with backups" : "without backups";
  std::printf("kill seed %lu (%s); replay with PAGESCOUR_KILL_SEED=%lu\n", seed, mode, seed);
  std::mt19937_64 random(seed);
  MakeTree();

  // A whole run, timed, gives the span the kills fall in. Its backups go elsewhere, so the
  // kills find backups still to be made.
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(testing::RunCli(Arguments(backups), scratch.Path(), scratch.Path()).status, 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  CheckEverythingWhole(false, "after a whole run");
  ASSERT_EQ(cleanedPages, static_cast<int>(pages.size()));

  if (!unnamedCopies) {
    std::printf("%s makes no file without a name: named copies may stay after a kill\n",
                site.Path().c_str());
  }
  unsigned long killed = 0, rounds = 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::seconds(FromEnvironment("PAGESCOUR_KILL_SECONDS", 60));
  while (killed < kills && Clock::now() < deadline) {
    if (cleanedPages == static_cast<int>(pages.size())) {
      // All clean: infected again, and without backups, which the next runs make anew.
      RestorePages();
      std::filesystem::remove_all(home / "!pagescour");
    }
    // Within the time the pages still infected take, so most runs are cut short.
    const auto left = span.count() * (pages.size() - cleanedPages) / pages.size();
    const std::chrono::microseconds delay(random() % (left + 1));
    const testing::CliResult run =
        testing::RunCli(Arguments(backups), home.Path(), scratch.Path(), delay);
    ++rounds;
    killed += run.Killed();
    std::string when = mode;
    when += ", run " + std::to_string(rounds) + " killed after ";
    when += std::to_string(delay.count()) + " us";
    const int leftBefore = temporaryFiles;
    CheckEverythingWhole(backups, when);
    // At most the copy each repair under way had in its naming window when the kill came:
    // one with one thread, one per repair thread when repairs run beside the walk. Each is
    // beside a page of its own.
    if (unnamedCopies) {
      const bool oneThread = GetParam() == std::vector<std::string>{"-j", "1"};
      const int repairsUnderWay = oneThread ? 1 : static_cast<int>(OrderedScan::RepairThreads);
      EXPECT_LE(temporaryFiles, leftBefore + repairsUnderWay) << when;
    }
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) return;
  }
  EXPECT_GE(killed, std::min<unsigned long>(kills, 10)) << "too few kills hit a running scan";

  // A rerun finishes the job; what the kills left neither blocks it nor shows as pages.
  const testing::CliResult last = testing::RunCli(Arguments(backups), home.Path(), scratch.Path());
  EXPECT_EQ(last.status, 0) << last.out << last.err;
  EXPECT_EQ(last.out.find(".vir"), std::string::npos) << last.out;
  EXPECT_EQ(last.out.find(".part"), std::string::npos) << last.out;
  const int leftBeforeRerun = leftoverFolders;
  CheckEverythingWhole(backups, "rerun");
  EXPECT_EQ(cleanedPages, static_cast<int>(pages.size()));
  // The rerun cleared what the kills left, and said so.
  EXPECT_EQ(leftoverFolders, 0);
  EXPECT_EQ(temporaryFiles, 0);
  if (leftBeforeRerun > 0) {
    EXPECT_NE(last.err.find("已删除上次运行留下的临时文件夹"), std::string::npos) << last.err;
  }
  std::printf(
      "%s: %lu kills in %lu runs survived, nothing lost; %d private folders were left, "
      "none readable by others, all cleared by the rerun\n",
      mode, killed, rounds, leftBeforeRerun);
  ::testing::Test::RecordProperty(backups ? "kills_with_backups" : "kills",
                                  static_cast<int>(killed));
  ::testing::Test::RecordProperty(backups ? "temporary_files_with_backups" : "temporary_files",
                                  temporaryFiles);
}

TEST_P(CrashSafety, KilledAtRandomMomentsWithoutBackupsLosesNothing) { KillManyTimes(false); }

TEST_P(CrashSafety, KilledAtRandomMomentsWithBackupsLosesNothingAndBackupsAreWhole) {
  KillManyTimes(true);
  EXPECT_GT(backupsSeen, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, CrashSafety,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"-j", "1"}),
                         [](const auto& info) {
                           return info.param.empty() ? "MachineThreads" : "OneThread";
                         });

}  // namespace
}  // namespace pagescour
