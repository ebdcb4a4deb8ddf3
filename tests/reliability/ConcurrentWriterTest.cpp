// Another writer at work on the pages a repair treats: whatever it writes, and whenever, is
// kept; a repair that would lose it steps back and reports a failure.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/Repair.h"
#include "tests/reliability/CliRun.h"
#include "tests/reliability/WatchedFileSystem.h"
#include "tests/support/PosixFixture.h"
#include "tests/support/QuietHost.h"
#include "tests/support/Scan.h"
#include "tests/support/TestScan.h"

namespace pagescour {
namespace {

using testing::CleanFile;
using testing::NamesIn;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

const std::string Code = "<script src=http://bad.example/x.js></script>";
const std::string Infected = "<html>" + Code + "<body></body></html>";
const std::string Cleaned = "<html><body></body></html>";

void Append(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// Whether the system lets this process watch a file of this folder for writers.
bool CanWatchForWriters(const std::string& folder) {
  WriteFile(folder + "/probe", "x");
  const int fd = ::open((folder + "/probe").c_str(), O_RDONLY | O_CLOEXEC);
  const bool watched = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  ::close(fd);
  std::filesystem::remove(folder + "/probe");
  return watched;
}

// Waits until a writer of this file is held back by a watch, as the system's lock table shows
// ("LEASE  BREAKING  READ  PID MAJOR:MINOR:INODE ...").
bool WriterIsWaiting(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  std::string inode = ":";
  inode += std::to_string(status.st_ino);
  inode += ' ';
  for (int attempt = 0; attempt < 500; ++attempt) {
    const std::string locks = ReadFile("/proc/locks");
    for (std::size_t start = 0, end; (end = locks.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = locks.substr(start, end - start);
      if (line.find("BREAKING") != std::string::npos && line.find(inode) != std::string::npos) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ConcurrentWriter : public ::testing::Test {
 protected:
  void SetUp() override { testing::TheTestScan().CodeToRemove = Code; }
  void TearDown() override { testing::TheTestScan().CodeToRemove.clear(); }

  TempFolder site;
  testing::QuietHost host;
  testing::WatchedFileSystem fileSystem;
  fs::ScopedFileSystem scope{fileSystem};
  std::string page = site / "a.htm";
};

// Where writers cannot be watched (a page of another owner, a file system without the means),
// the identity check and the exchange's second look still keep each write. (A watched page
// would hold this test's own writes back until the repair ends.)
TEST_F(ConcurrentWriter, AWriteAtAnyMomentOfTheReplaceIsKeptAndTheRepairFails) {
  fileSystem.watchesWriters = false;
  const struct {
    const char* moment;
    std::function<void(const std::string&)> before, after;
    std::string kept;
  } cases[] = {
      {"appends just before the replace", [](const std::string& path) { Append(path, "<!--a-->"); },
       nullptr, Infected + "<!--a-->"},
      {"rewrites in place just before the replace",
       [](const std::string& path) { WriteFile(path, "<p>r</p>" + Code); }, nullptr,
       "<p>r</p>" + Code},
      {"renames its own version over the page just before the replace",
       [](const std::string& path) {
         WriteFile(path + ".new", "<p>n</p>" + Code);
         std::filesystem::rename(path + ".new", path);
       },
       nullptr, "<p>n</p>" + Code},
      // The exchange has put the original in the repair's passing folder: the write reaches it
      // there, and the exchange is undone.
      {"appends between the exchange and the check", nullptr,
       [](const std::string& path) {
         Append(path.substr(0, path.rfind('/')) + "/temp.vir/temp.vir", "+");
       },
       Infected + "+"},
  };
  for (const auto& c : cases) {
    WriteFile(page, Infected);
    ::chmod(page.c_str(), 0640);
    if (c.before) fileSystem.beforeExchange = [&] { c.before(page); };
    if (c.after) fileSystem.afterExchange = [&] { c.after(page); };
    EXPECT_FALSE(CleanFile(host, page)) << c.moment;
    EXPECT_EQ(ReadFile(page), c.kept) << c.moment;
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"a.htm"}) << c.moment;
    fileSystem.beforeExchange = fileSystem.afterExchange = nullptr;
  }
  // Unhindered, the same page is repaired and keeps its mode.
  WriteFile(page, Infected);
  ::chmod(page.c_str(), 0640);
  EXPECT_TRUE(CleanFile(host, page));
  EXPECT_EQ(ReadFile(page), Cleaned);
  EXPECT_EQ(testing::ModeOf(page), 0640u);
  EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"a.htm"});
}

TEST_F(ConcurrentWriter, AWriterThatHasThePageOpenIsNeverOverwritten) {
  if (!CanWatchForWriters(site.Path())) GTEST_SKIP() << "the system lets no writer be watched";
  WriteFile(page, Infected);

  // Open for writing before the repair began: the repair does not start.
  const int held = ::open(page.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(held, 0);
  EXPECT_FALSE(CleanFile(host, page));
  EXPECT_EQ(host.events, std::vector<std::string>{"PageBusy 0"});
  host.events.clear();
  ASSERT_EQ(::write(held, "<!--h-->", 8), 8);
  ::close(held);
  EXPECT_EQ(ReadFile(page), Infected + "<!--h-->");

  // Opened while the repair is under way: the opener waits, the repair steps back, and the
  // write lands in the page it meant.
  WriteFile(page, Infected);
  pid_t writer = -1;
  fileSystem.beforeExchange = [&] {
    writer = ::fork();
    if (writer == 0) {
      // A program of its own: a fork alone would share the repair's open page, whose watch
      // then could not end before the writer's.
      ::execl("/bin/sh", "sh", "-c", "printf '<!--w-->' >> \"$0\"", page.c_str(), nullptr);
      ::_exit(127);
    }
    EXPECT_TRUE(WriterIsWaiting(page));
  };
  EXPECT_FALSE(CleanFile(host, page));
  int status = -1;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(page), Infected + "<!--w-->");
  EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"a.htm"});
}

// Appends a token to each of the first pages and rewrites each of the others, round after
// round, until stop exists; returns the number of rounds done through the pipe.
[[noreturn]] void WriteUntilStopped(const std::vector<std::string>& appended,
                                    const std::vector<std::string>& rewritten,
                                    const std::string& stop, int channel) {
  int round = 0;
  for (; !std::filesystem::exists(stop); ++round) {
    for (const std::string& path : appended) {
      const std::string token = "<!--a" + std::to_string(round) + "-->";
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0 || ::write(fd, token.data(), token.size()) != ssize_t(token.size())) ::_exit(1);
      ::close(fd);
    }
    for (const std::string& path : rewritten) {
      const std::string content = "<html>" + Code + "<p>r" + std::to_string(round) + "</p></html>";
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0 || ::write(fd, content.data(), content.size()) != ssize_t(content.size())) {
        ::_exit(1);
      }
      ::close(fd);
    }
  }
  ::_exit(::write(channel, &round, sizeof round) == sizeof round ? 0 : 1);
}

// The program's options for its threads: as many as the machine has cores, or one.
class ConcurrentWriterProcess : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ConcurrentWriterProcess, EveryAppendAndRewriteDuringAScanIsKept) {
  constexpr int Folders = 10, PagesPerFolder = 30, Appended = 20, Rewritten = 20;
  TempFolder site, home, scratch;
  std::vector<std::string> pages, appended, rewritten;
  for (int folder = 0; folder < Folders; ++folder) {
    for (int page = 0; page < PagesPerFolder; ++page) {
      pages.push_back(site / (std::to_string(folder) + "/" + std::to_string(page) + ".htm"));
      WriteFile(pages.back(), Infected);
    }
  }
  // Spread over the tree, so the writer meets the scan early and late.
  for (std::size_t i = 0; i < pages.size(); i += pages.size() / (Appended + Rewritten)) {
    (appended.size() <= rewritten.size() ? appended : rewritten).push_back(pages[i]);
  }
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const std::string stop = scratch / "stop";
  const pid_t writer = ::fork();
  if (writer == 0) WriteUntilStopped(appended, rewritten, stop, channel[1]);
  ::close(channel[1]);

  std::vector<std::string> arguments = GetParam();
  arguments.insert(arguments.end(), {"-q", "-c", Code, site.Path()});
  const testing::CliResult scan = testing::RunCli(arguments, home.Path(), scratch.Path());
  WriteFile(stop, "");
  int rounds = 0, status = -1;
  ASSERT_EQ(::read(channel[0], &rounds, sizeof rounds), ssize_t(sizeof rounds));
  ::close(channel[0]);
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(scan.status == 0 || scan.status == 1) << scan.err;

  std::string tokens;
  for (int round = 0; round < rounds; ++round) tokens += "<!--a" + std::to_string(round) + "-->";
  for (const std::string& path : appended) {
    const std::string content = ReadFile(path);
    EXPECT_TRUE(content == Infected + tokens || content == Cleaned + tokens) << path << content;
  }
  const std::string last = "<html>" + Code + "<p>r" + std::to_string(rounds - 1) + "</p></html>";
  const std::string lastCleaned = "<html><p>r" + std::to_string(rounds - 1) + "</p></html>";
  for (const std::string& path : rewritten) {
    const std::string content = ReadFile(path);
    EXPECT_TRUE(content == last || content == lastCleaned) << path << content;
  }
  int failed = 0;
  for (std::size_t at = 0; (at = scan.out.find("\t清除失败\n", at)) != std::string::npos; ++at) {
    ++failed;
  }
  const int edits = rounds * static_cast<int>(appended.size() + rewritten.size());
  std::printf("writer: %d rounds, %d edits kept; %d repairs stepped back\n", rounds, edits, failed);
  ::testing::Test::RecordProperty("writer_edits_kept", edits);
}

INSTANTIATE_TEST_SUITE_P(Threads, ConcurrentWriterProcess,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"-j", "1"}),
                         [](const auto& info) {
                           return info.param.empty() ? "MachineThreads" : "OneThread";
                         });

}  // namespace
}  // namespace pagescour
