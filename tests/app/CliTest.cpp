// pagescour-cli end to end: the program is run on fixture trees and its output, exit status
// and the files it leaves are checked.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/support/ChildOutput.h"
#include "tests/support/Fixture.h"
#include "tests/support/PosixFixture.h"

extern char** environ;

namespace pagescour {
namespace {

using testing::NamesIn;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;
using Lines = std::vector<std::string>;

const std::string Code = "<script src=http://bad.example/x.js></script>";
const std::string Infected = "<html>" + Code + "<body></body></html>";
const std::string Cleaned = "<html><body></body></html>";
constexpr uid_t Nobody = 65534;

struct Outcome {
  int status = -1;  // the exit status; 128 + the signal for a program killed by one
  std::string out;
  std::string err;
  Lines OutLines() const {
    Lines lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(out.substr(start, end - start));
    }
    return lines;
  }
};

struct Launch {
  std::vector<std::string> arguments;
  std::string home;
  std::string workingFolder = "/";
  bool asNobody = false;
  // Called once, when the first output has come.
  std::function<void(pid_t)> onFirstOutput = nullptr;
  // A signal already pending, and blocked, when the program starts: a stop asked for before
  // the program could catch it, handed down as a parent with the signal blocked hands it.
  int pendingSignal = 0;
};

// Everything the child needs is made before fork: after it, only async-signal-safe calls.
Outcome Run(const Launch& launch) {
  std::vector<std::string> arguments{PAGESCOUR_CLI};
  arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"HOME=" + launch.home};
  for (char** variable = environ; *variable; ++variable) {
    if (!std::string_view(*variable).starts_with("HOME=")) environment.emplace_back(*variable);
  }
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  sigset_t pending;
  sigemptyset(&pending);
  if (launch.pendingSignal != 0) sigaddset(&pending, launch.pendingSignal);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (::chdir(launch.workingFolder.c_str()) != 0) ::_exit(126);
    if (launch.asNobody && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) ::_exit(126);
    // Blocked and pending across the exec, whatever the program does first.
    if (launch.pendingSignal != 0 && (::sigprocmask(SIG_BLOCK, &pending, nullptr) != 0 ||
                                      ::kill(::getpid(), launch.pendingSignal) != 0)) {
      ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome outcome;
  bool told = false;
  testing::ReadUntilClosed(
      out[0], err[0], [&](testing::Stream stream, const char* data, std::size_t size) {
        (stream == testing::Stream::Out ? outcome.out : outcome.err).append(data, size);
        if (stream == testing::Stream::Out && !told && launch.onFirstOutput) {
          told = true;
          launch.onFirstOutput(child);
        }
      });
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

bool IsPage(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = name.substr(dot);
  for (const char* page : {".asp", ".htm", ".html", ".vbs", ".js", ".mspx", ".mhtml", ".php",
                           ".aspx", ".cgi", ".jsp", ".shtml"}) {
    if (extension == page) return true;
  }
  return false;
}

// The infected pages of a tree in the order the system lists them, a folder walked when it
// is met: the order the scanner must report them in.
void InfectedInListingOrder(const std::string& folder, Lines& found) {
  DIR* listing = ::opendir(folder.c_str());
  ASSERT_NE(listing, nullptr) << folder;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    if (entry->d_type == DT_DIR) {
      InfectedInListingOrder(path, found);
    } else if (entry->d_type == DT_REG && IsPage(name) &&
               ReadFile(path).find(Code) != std::string::npos) {
      found.push_back(path);
    }
  }
  ::closedir(listing);
}

// Every file of a tree with its content.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path().string());
  }
  return files;
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    site = fixture / "site";
    WriteFile(site + "/a.htm", Infected);
    WriteFile(site + "/b.txt", Infected);
    WriteFile(site + "/sub/c.php", Infected);
    WriteFile(site + "/sub/d.html", "<html>clean</html>");
    WriteFile(site + "/深层/页面.shtml", Infected);
    InfectedInListingOrder(site, infected);
    ASSERT_EQ(infected.size(), 3u);
  }

  Lines Expected(const char* outcome, const std::string& counts) const {
    Lines lines;
    for (const auto& path : infected) lines.push_back(path + "\t" + outcome);
    lines.push_back(counts);
    return lines;
  }
  Outcome Run(std::vector<std::string> arguments) const {
    return pagescour::Run(Launch{.arguments = std::move(arguments), .home = home.Path()});
  }

  TempFolder fixture;
  TempFolder home;
  std::string site;
  Lines infected;
};

TEST_F(Cli, CleansEveryInfectedPageAndReportsThemInWalkOrder) {
  const Outcome outcome = Run({"-c", Code, site});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.OutLines(), Expected("清除成功", "感染：3 清除：3 失败：0"));
  EXPECT_EQ(outcome.err, "");
  for (const auto& path : infected) EXPECT_EQ(ReadFile(path), Cleaned) << path;
  EXPECT_EQ(ReadFile(site + "/b.txt"), Infected);
  EXPECT_FALSE(std::filesystem::exists(home / "!pagescour"));

  // Several folders are scanned in the order given, with one count, on any number of threads.
  for (const char* threads : {"1", "3"}) {
    WriteFile(site + "/sub/c.php", Infected);
    WriteFile(site + "/深层/页面.shtml", Infected);
    const Outcome two = Run({"-j", threads, "-q", "-c", Code, site + "/深层", site + "/sub/"});
    EXPECT_EQ(two.status, 0) << threads;
    EXPECT_EQ(two.OutLines(), (Lines{site + "/深层/页面.shtml\t清除成功",
                                     site + "/sub/c.php\t清除成功", "感染：2 清除：2 失败：0"}))
        << threads;
  }
}

TEST_F(Cli, ADryRunTestsEveryFileAndChangesNothing) {
  const auto before = Snapshot(fixture.Path());
  const Outcome outcome = Run({"--dry-run", "-b", "-c", Code, site});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.OutLines(), Expected("感染", "感染：3 清除：0 失败：0"));
  EXPECT_EQ(Snapshot(fixture.Path()), before);
  EXPECT_FALSE(std::filesystem::exists(home / "!pagescour"));
}

TEST_F(Cli, ARelativeFolderIsReportedAndBackedUpUnderItsAbsolutePath) {
  const Outcome outcome = pagescour::Run(Launch{.arguments = {"-b", "-c", Code, "./site/"},
                                                .home = home.Path(),
                                                .workingFolder = fixture.Path()});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.OutLines(), Expected("清除成功", "感染：3 清除：3 失败：0"));
  for (const auto& path : infected) {
    EXPECT_EQ(ReadFile(home / ("!pagescour" + path + ".rename")), Infected) << path;
  }

  // A link named as the folder is followed, and the paths keep the name the user gave.
  ASSERT_EQ(::symlink("site", (fixture / "link").c_str()), 0);
  for (const auto& path : infected) WriteFile(path, Infected);
  const Outcome linked = pagescour::Run(Launch{.arguments = {"-n", "-c", Code, "link"},
                                               .home = home.Path(),
                                               .workingFolder = fixture.Path()});
  Lines expected;
  for (const auto& path : infected) {
    expected.push_back(fixture / ("link" + path.substr(site.size())) + "\t感染");
  }
  expected.push_back("感染：3 清除：0 失败：0");
  EXPECT_EQ(linked.status, 0);
  EXPECT_EQ(linked.OutLines(), expected);

  // ".." goes where the system takes it.
  const Outcome up = pagescour::Run(Launch{
      .arguments = {"-n", "-c", Code, "../"}, .home = home.Path(), .workingFolder = site + "/sub"});
  EXPECT_EQ(up.OutLines(), Expected("感染", "感染：3 清除：0 失败：0"));
}

TEST_F(Cli, ACodeFileIsTakenByteForByteLineEndsAndAll) {
  const std::string code = "<script>\r\n  evil();\r\n</script>\r\n";
  WriteFile(fixture / "code.txt", code);
  WriteFile(fixture / "lines/crlf.htm", "<p>" + code + "</p>");
  WriteFile(fixture / "lines/lf.htm", "<p><script>\n  evil();\n</script>\n</p>");
  const Outcome outcome = Run({"-f", fixture / "code.txt", fixture / "lines"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.OutLines(),
            (Lines{fixture / "lines/crlf.htm\t清除成功", "感染：1 清除：1 失败：0"}));
  EXPECT_EQ(ReadFile(fixture / "lines/crlf.htm"), "<p></p>");
}

// The pages of a folder in the order the system lists them (no subfolders).
Lines InListingOrder(const std::string& folder) {
  Lines names;
  DIR* listing = ::opendir(folder.c_str());
  while (const dirent* entry = listing ? ::readdir(listing) : nullptr) {
    if (entry->d_type == DT_REG) names.push_back(folder + "/" + entry->d_name);
  }
  if (listing) ::closedir(listing);
  return names;
}

TEST_F(Cli, SeveralCodesAreRemovedInOnePassEachItsFirstOccurrence) {
  const std::string top = "<script src=http://a.example/t.js></script>";
  const std::string bottom = "<iframe src=http://b.example/ width=0></iframe>";
  const std::string tail = "http://b.example/ width=0></iframe><!--x-->";  // overlaps bottom
  WriteFile(fixture / "bottom.txt", bottom);
  const std::string campaign = fixture / "campaign";
  const std::map<std::string, std::pair<std::string, std::string>> pages = {
      {"top.htm", {top + "<html></html>", "<html></html>"}},
      {"bottom.php", {"<html>" + bottom + "</html>" + bottom, "<html></html>" + bottom}},
      {"both.html", {top + "<html>" + bottom + "</html>", "<html></html>"}},
      {"overlap.asp", {"<p><iframe src=" + tail + "</p>", "<p></p>"}},
      {"clean.htm", {"<html>" + top.substr(1) + "</html>", "<html>" + top.substr(1) + "</html>"}},
      {"notapage.txt", {top + bottom, top + bottom}},
  };
  for (const auto& [name, content] : pages) WriteFile(campaign + "/" + name, content.first);
  Lines expected;
  for (const std::string& path : InListingOrder(campaign)) {
    const std::string name = path.substr(campaign.size() + 1);
    if (name != "clean.htm" && name != "notapage.txt") expected.push_back(path + "	清除成功");
  }
  expected.push_back("感染：4 清除：4 失败：0");

  const Outcome outcome =
      Run({"-q", "-c", top, "-f", fixture / "bottom.txt", "-c", tail, campaign});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.OutLines(), expected);
  for (const auto& [name, content] : pages) {
    EXPECT_EQ(ReadFile(campaign + "/" + name), content.second) << name;
  }
}

TEST_F(Cli, EveryRemovesEveryOccurrenceOfEveryCode) {
  const std::string top = "<script src=http://a.example/t.js></script>";
  const std::string bottom = "<iframe src=http://b.example/></iframe>";
  const std::string thrice = fixture / "thrice";
  const std::string threeTimes =
      top + "<html>" + top + "<body>" + bottom + top + "</body>" + bottom;
  WriteFile(thrice + "/a.htm", threeTimes);
  WriteFile(thrice + "/b.htm", threeTimes);

  // Without --every, the first of each; with it, all of them.
  const Outcome first = Run({"-q", "-c", top, "-c", bottom, thrice});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(ReadFile(thrice + "/a.htm"), "<html>" + top + "<body>" + top + "</body>" + bottom);
  WriteFile(thrice + "/a.htm", threeTimes);
  WriteFile(thrice + "/b.htm", threeTimes);
  const Outcome every = Run({"-q", "--every", "-c", top, "-c", bottom, thrice});
  EXPECT_EQ(every.status, 0) << every.err;
  EXPECT_EQ(every.OutLines().back(), "感染：2 清除：2 失败：0");
  EXPECT_EQ(ReadFile(thrice + "/a.htm"), "<html><body></body>");
  EXPECT_EQ(ReadFile(thrice + "/b.htm"), "<html><body></body>");

  // One code three times, back to back and apart.
  WriteFile(thrice + "/a.htm", "a" + top + top + "b" + top);
  const Outcome one = Run({"-q", "--every", "-c", top, thrice});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(ReadFile(thrice + "/a.htm"), "ab");
}

// Every line of stdout as a JSON value, parsed by a library that is no part of the program.
std::vector<nlohmann::json> JsonLines(const Outcome& outcome) {
  std::vector<nlohmann::json> lines;
  for (const std::string& line : outcome.OutLines()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

std::string FromBase64(const std::string& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') break;
    group = (group << 6) | static_cast<std::uint32_t>(alphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

TEST_F(Cli, JsonRecordsTellCodesRangesBackupsAndRawPaths) {
  const std::string top = "<script src=http://a.example/t.js></script>";
  const std::string bottom = "<iframe src=http://b.example/></iframe>";
  const std::string tree = fixture / "json";
  const std::string both = tree + "/both.htm";
  const std::string raw = tree + "/\xff\xfe-\xe5\x90\x8d.php";  // not UTF-8
  const std::string quoted = tree + "/say \"hi\"\t\\.js";
  WriteFile(both, "<p>" + top + "</p>" + bottom + bottom);
  WriteFile(raw, bottom + "x");
  WriteFile(quoted, top);
  WriteFile(tree + "/clean.htm", "<p></p>");
  Lines order = InListingOrder(tree);
  std::erase(order, tree + "/clean.htm");
  const std::size_t t = top.size(), b = bottom.size();
  using Json = nlohmann::json;
  const std::map<std::string, Json> removed = {
      {both, Json::array({{3, t}, {7 + t, b}, {7 + t + b, b}})},
      {raw, Json::array({{0, b}})},
      {quoted, Json::array({{0, t}})}};
  const std::map<std::string, Json> codes = {{both, {1, 2}}, {raw, {2}}, {quoted, {1}}};

  // Each line parsed back and compared whole, in the walk's order; a raw path round-trips.
  auto check = [&](const Outcome& outcome, const std::string& word, bool backedUp) {
    const std::vector<Json> lines = JsonLines(outcome);
    ASSERT_EQ(lines.size(), order.size() + 1) << outcome.out;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string& path = order[i];
      Json expected = {{"outcome", word},
                       {"codes", codes.at(path)},
                       {"removed", removed.at(path)},
                       {"error", nullptr}};
      const std::string backup = home / ("!pagescour" + path + ".rename");
      if (path == raw) {
        expected["path_base64"] = lines[i].value("path_base64", "");
        EXPECT_EQ(FromBase64(lines[i].value("path_base64", "")), raw);
        EXPECT_FALSE(lines[i].contains("path"));
        if (backedUp) {
          expected["backup_base64"] = lines[i].value("backup_base64", "");
          EXPECT_EQ(FromBase64(lines[i].value("backup_base64", "")), backup);
        } else {
          expected["backup"] = nullptr;
        }
      } else {
        expected["path"] = path;
        expected["backup"] = backedUp ? Json(backup) : Json(nullptr);
      }
      EXPECT_EQ(lines[i], expected) << outcome.out;
    }
  };

  // A dry run tells what a repair would remove, and changes nothing.
  const Outcome dry = Run({"--json", "-n", "--every", "-c", top, "-c", bottom, tree});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  check(dry, "infected", false);
  EXPECT_EQ(JsonLines(dry).back(),
            (Json{{"summary", {{"infected", 3}, {"cleaned", 0}, {"failed", 0}}}}));
  EXPECT_EQ(ReadFile(both), "<p>" + top + "</p>" + bottom + bottom);

  const Outcome cleaned = Run({"--json", "-b", "--every", "-c", top, "-c", bottom, tree});
  EXPECT_EQ(cleaned.status, 0) << cleaned.err;
  check(cleaned, "cleaned", true);
  EXPECT_EQ(JsonLines(cleaned).back(),
            (Json{{"summary", {{"infected", 3}, {"cleaned", 3}, {"failed", 0}}}}));
  EXPECT_EQ(ReadFile(both), "<p></p>");
  EXPECT_EQ(ReadFile(raw), "x");

  // -0 and --json cannot both own stdout.
  EXPECT_EQ(Run({"--json", "-0", "-c", top, tree}).status, 2);
}

// Asked for and impossible (HOME is a file): every page is cleaned all the same, and each
// missing backup is told on stderr, in its JSON record and in the counts.
TEST_F(Cli, BackupsThatCannotBeMadeAreToldAndCounted) {
  const std::string notAFolder = fixture / "home-file";
  WriteFile(notAFolder, "");
  const Outcome lines =
      pagescour::Run(Launch{.arguments = {"-q", "-b", "-c", Code, site}, .home = notAFolder});
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.OutLines(), Expected("清除成功", "感染：3 清除：3 失败：0 未备份：3"));
  EXPECT_NE(lines.err.find("无法备份（照常清除）：" + infected.front() + "："), std::string::npos)
      << lines.err;
  EXPECT_EQ(ReadFile(site + "/a.htm"), Cleaned);

  for (const std::string& path : infected) WriteFile(path, Infected);
  const Outcome json =
      pagescour::Run(Launch{.arguments = {"--json", "-b", "-c", Code, site}, .home = notAFolder});
  const std::vector<nlohmann::json> records = JsonLines(json);
  ASSERT_EQ(records.size(), 4u) << json.out;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i]["outcome"], "cleaned");
    EXPECT_TRUE(records[i]["backup"].is_null());
    EXPECT_TRUE(records[i]["backup_error"].is_string() &&
                !records[i]["backup_error"].get<std::string>().empty())
        << records[i];
  }
  EXPECT_EQ(records.back(),
            (nlohmann::json{
                {"summary", {{"infected", 3}, {"cleaned", 3}, {"failed", 0}, {"unbacked", 3}}}}));
}

TEST_F(Cli, RestorePutsBackupsBackButNotOverPagesChangedSince) {
  const Outcome cleaned = Run({"-q", "-b", "-c", Code, site});
  ASSERT_EQ(cleaned.status, 0) << cleaned.err;
  // One page edited since its repair; another's mode changed, which the restore keeps.
  const std::string& edited = infected[0];
  WriteFile(edited, Cleaned + "<!-- edited -->");
  ::chmod(infected[1].c_str(), 0604);
  const auto before = Snapshot(fixture.Path());
  Lines expected;
  auto expect = [&](const char* restored) {
    expected.clear();
    for (const auto& path : infected)
      expected.push_back(path + "\t" + (path == edited ? "恢复失败" : restored));
  };

  const Outcome dry = Run({"--restore", "-n", "-c", Code, site});
  EXPECT_EQ(dry.status, 1);
  expect("可恢复");
  expected.push_back("恢复：2 失败：1");
  EXPECT_EQ(dry.OutLines(), expected);
  EXPECT_NE(dry.err.find(edited + "："), std::string::npos) << dry.err;
  EXPECT_EQ(Snapshot(fixture.Path()), before);

  const Outcome restore = Run({"--restore", "-c", Code, site});
  EXPECT_EQ(restore.status, 1);
  expect("恢复成功");
  expected.push_back("恢复：2 失败：1");
  EXPECT_EQ(restore.OutLines(), expected);
  EXPECT_EQ(restore.err, "pagescour-cli: 恢复失败：" + edited +
                             "：网页在清除后又被改动过，既不同于备份，也不同于备份清除后的样子（用 "
                             "--force 仍然恢复）\n");
  for (const auto& path : infected) {
    EXPECT_EQ(ReadFile(path), path == edited ? Cleaned + "<!-- edited -->" : Infected) << path;
    // Backups stay where they are.
    EXPECT_EQ(ReadFile(home / ("!pagescour" + path + ".rename")), Infected) << path;
  }
  EXPECT_EQ(testing::ModeOf(infected[1]), 0604u);
  EXPECT_EQ(NamesIn(site), (std::set<std::string>{"a.htm", "b.txt", "sub", "深层"}));

  // Pages equal to their backups are passed over silently; --force puts back the edited one.
  const Outcome again = Run({"--restore", "-q", "-c", Code, site});
  EXPECT_EQ(again.OutLines(), (Lines{edited + "\t恢复失败", "恢复：0 失败：1"}));
  const Outcome forced = Run({"--restore", "--force", "--json", "-c", Code, site});
  EXPECT_EQ(forced.status, 0) << forced.err;
  const std::vector<nlohmann::json> lines = JsonLines(forced);
  ASSERT_EQ(lines.size(), 2u) << forced.out;
  EXPECT_EQ(lines[0], (nlohmann::json{{"path", edited},
                                      {"outcome", "restored"},
                                      {"codes", {1}},
                                      {"removed", {{6, Code.size()}}},
                                      {"backup", home / ("!pagescour" + edited + ".rename")},
                                      {"error", nullptr}}));
  EXPECT_EQ(lines[1], (nlohmann::json{{"summary", {{"restored", 1}, {"failed", 0}}}}));
  EXPECT_EQ(ReadFile(edited), Infected);

  EXPECT_EQ(Run({"--force", "-c", Code, site}).status, 2);
  EXPECT_EQ(Run({"--restore", "-b", "-c", Code, site}).status, 2);
}

TEST_F(Cli, RestoreUndoesExactlyTheRepairTheSameOptionsMake) {
  const std::string top = "<script src=http://a.example/t.js></script>";
  const std::string bottom = "<iframe src=http://b.example/></iframe>";
  const std::string page = fixture / "every/page.htm";
  const std::string original = top + "<p>" + top + bottom + "</p>" + top;
  WriteFile(page, original);
  ASSERT_EQ(Run({"-q", "-b", "--every", "-c", top, "-c", bottom, fixture / "every"}).status, 0);
  ASSERT_EQ(ReadFile(page), "<p></p>");
  // Without --every, or with one code, the page is not as that repair would leave it.
  EXPECT_EQ(Run({"--restore", "-c", top, "-c", bottom, fixture / "every"}).OutLines(),
            (Lines{page + "\t恢复失败", "恢复：0 失败：1"}));
  EXPECT_EQ(Run({"--restore", "--every", "-c", top, fixture / "every"}).status, 1);
  EXPECT_EQ(ReadFile(page), "<p></p>");
  const Outcome restored =
      Run({"--restore", "--every", "-c", top, "-c", bottom, "--null", fixture / "every"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(restored.out, page + '\0' + "恢复成功" + '\0');
  EXPECT_EQ(restored.err, "恢复：1 失败：0\n");
  EXPECT_EQ(ReadFile(page), original);
}

TEST_F(Cli, AFailedRepairIsReportedAndGivesStatusOne) {
  WriteFile(fixture / "locked/x.htm", Infected);
  Launch launch{.arguments = {"-c", Code, fixture / "locked"}, .home = home.Path()};
  if (::geteuid() == 0) {
    // Root writes anywhere: the scan runs as nobody, who may read the folder but not write.
    for (const std::string& path : {fixture.Path(), fixture / "locked"})
      ::chmod(path.c_str(), 0755);
    ::chmod((fixture / "locked/x.htm").c_str(), 0644);
    launch.asNobody = true;
  } else {
    ::chmod((fixture / "locked").c_str(), 0555);
  }
  const Outcome outcome = pagescour::Run(launch);
  if (outcome.status == 127 || outcome.status == 126)
    GTEST_SKIP() << "cannot run the scanner as nobody here";
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.OutLines(),
            (Lines{fixture / "locked/x.htm\t清除失败", "感染：1 清除：0 失败：1"}));
  EXPECT_EQ(ReadFile(fixture / "locked/x.htm"), Infected);

  // In JSON: outcome "failed", nothing removed, and why.
  launch.arguments.insert(launch.arguments.begin(), "--json");
  const Outcome json = pagescour::Run(launch);
  EXPECT_EQ(json.status, 1);
  const std::vector<nlohmann::json> lines = JsonLines(json);
  ASSERT_EQ(lines.size(), 2u) << json.out;
  EXPECT_EQ(lines[0]["path"], fixture / "locked/x.htm");
  EXPECT_EQ(lines[0]["outcome"], "failed");
  EXPECT_EQ(lines[0]["codes"], nlohmann::json({1}));
  EXPECT_EQ(lines[0]["removed"], nlohmann::json::array());
  EXPECT_TRUE(lines[0]["error"].is_string()) << json.out;
  EXPECT_EQ(lines[1],
            (nlohmann::json{{"summary", {{"infected", 1}, {"cleaned", 0}, {"failed", 1}}}}));
}

TEST_F(Cli, BadUsageScansNothingAndGivesStatusTwo) {
  WriteFile(fixture / "empty-code", "");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {site},
      {"-c", Code},
      {"-c"},
      {"-c", Code, "-f", fixture / "empty-code", site},
      {"--bogus", "-c", Code, site},
      {"-x", "-c", Code, site},
      {"-c", Code, "--all-drives", site},
      {"-c", "", site},
      {"-f", fixture / "empty-code", site},
      {"-f", fixture / "missing-code", site},
      {"-f", site, site},
      {"-c", Code, site, fixture / "missing"},
      {"-c", Code, site + "/a.htm"},
      {"-j", "0", "-c", Code, site},
      {"-j", "two", "-c", Code, site},
      {"--threads=-1", "-c", Code, site},
      {"-j", "257", "-c", Code, site},
      {"-c", Code, site, "-j"},
  };
  const auto before = Snapshot(fixture.Path());
  for (const auto& arguments : cases) {
    std::string shown;
    for (const auto& argument : arguments) shown += argument + " ";
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    EXPECT_NE(outcome.err, "") << shown;
  }
  EXPECT_EQ(Snapshot(fixture.Path()), before);
}

// A code file is a regular file of at most 16 MiB: anything else is refused before a byte is
// read from it, so that nothing waits for a writer or reads without end.
TEST_F(Cli, ACodeFileThatIsNoSmallRegularFileIsAUsageError) {
  const std::string fifo = fixture / "code.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = fixture / "large-code";
  WriteFile(large, "");
  ASSERT_EQ(::truncate(large.c_str(), (16 << 20) + 1), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/dev/zero", "不是普通文件"},
      {fifo, "不是普通文件"},
      {site, "不是普通文件"},
      {large, "超过 16 MiB 的上限"},
  };
  const auto before = Snapshot(site);
  for (const auto& [file, said] : cases) {
    const Outcome outcome = Run({"-c", Code, "-f", file, site});
    EXPECT_EQ(outcome.status, 2) << file;
    EXPECT_EQ(outcome.out, "") << file;
    EXPECT_NE(outcome.err.find(said), std::string::npos) << file << ": " << outcome.err;
  }
  EXPECT_EQ(Snapshot(site), before);

  // At the limit it is a code like any other, here one that no page holds.
  ASSERT_EQ(::truncate(large.c_str(), 16 << 20), 0);
  const Outcome atLimit = Run({"-n", "-f", large, site});
  EXPECT_EQ(atLimit.status, 0) << atLimit.err;
  EXPECT_EQ(atLimit.OutLines(), Lines{"感染：0 清除：0 失败：0"});
}

TEST_F(Cli, HelpShowsTheUsage) {
  const Outcome outcome = Run({"--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.out.starts_with("用法: pagescour-cli")) << outcome.out;
  // This system's places and escapes: the backup root under the home folder, and the
  // backslash a name may hold written doubled.
  EXPECT_NE(outcome.out.find("备份到 ~/!pagescour/\n"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("（挂载的文件系统）"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("反斜杠写作 \\\\，"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

TEST_F(Cli, ResultsStayOneRecordPerLineWhateverTheNamesHoldAndNullRecordsAreExact) {
  const std::string odd = fixture / "odd";
  // Each name is a page: a newline, a tab and a carriage return, an escape sequence, a
  // backslash, and bytes that are no UTF-8.
  const std::vector<std::string> names = {"a\nb.htm", "t\tr\r.htm", "\x1b[2Jx.htm", "back\\t.htm",
                                          "\xff\xfe.htm"};
  for (const auto& name : names) WriteFile(odd + "/" + name, Infected);
  Lines found;
  InfectedInListingOrder(odd, found);
  ASSERT_EQ(found.size(), names.size());

  const Outcome dry = Run({"-n", "-c", Code, odd});
  EXPECT_EQ(dry.status, 0);
  Lines expected;
  const std::map<std::string, std::string> shown = {{"a\nb.htm", "a\\nb.htm"},
                                                    {"t\tr\r.htm", "t\\tr\\r.htm"},
                                                    {"\x1b[2Jx.htm", "\\x1b[2Jx.htm"},
                                                    {"back\\t.htm", "back\\\\t.htm"},
                                                    {"\xff\xfe.htm", "\xff\xfe.htm"}};
  for (const auto& path : found) {
    expected.push_back(odd + "/" + shown.at(path.substr(odd.size() + 1)) + "\t感染");
  }
  expected.push_back("感染：5 清除：0 失败：0");
  EXPECT_EQ(dry.OutLines(), expected);

  // -0: stdout holds the records alone, raw bytes, each field NUL-terminated; the counts go
  // to stderr.
  const Outcome null = Run({"-0", "-c", Code, odd});
  EXPECT_EQ(null.status, 0);
  std::string records;
  for (const auto& path : found) records += path + '\0' + "清除成功" + '\0';
  EXPECT_EQ(null.out, records);
  EXPECT_EQ(null.err, "感染：5 清除：5 失败：0\n");
  for (const auto& path : found) EXPECT_EQ(ReadFile(path), Cleaned) << path;
}

// Sends the signal once the first result is out: the scan stops after the file under repair,
// prints the counts of what it did and ends with 128 + the signal.
void ExpectAStopOn(int signal, const TempFolder& fixture, const std::string& home) {
  SCOPED_TRACE("signal " + std::to_string(signal));
  constexpr int Folders = 40, FilesPerFolder = 50;
  for (int folder = 0; folder < Folders; ++folder) {
    for (int file = 0; file < FilesPerFolder; ++file) {
      WriteFile(fixture / ("many/" + std::to_string(folder) + "/" + std::to_string(file) + ".htm"),
                Infected);
    }
  }
  Launch launch{.arguments = {"-b", "-c", Code, fixture / "many"}, .home = home};
  launch.onFirstOutput = [signal](pid_t child) { ::kill(child, signal); };
  const Outcome outcome = pagescour::Run(launch);
  EXPECT_EQ(outcome.status, 128 + signal);
  const Lines lines = outcome.OutLines();
  ASSERT_FALSE(lines.empty());
  // The counts come last and agree with the lines before them, and with the files.
  int cleanedFiles = 0;
  for (const auto& [path, content] : Snapshot(fixture / "many")) {
    EXPECT_TRUE(content == Cleaned || content == Infected) << path;
    cleanedFiles += content == Cleaned;
  }
  const int reported = static_cast<int>(lines.size()) - 1;
  EXPECT_EQ(lines.back(), "感染：" + std::to_string(reported) + " 清除：" +
                              std::to_string(reported) + " 失败：0");
  EXPECT_EQ(cleanedFiles, reported);
  EXPECT_LT(reported, Folders * FilesPerFolder);
  // Nothing half done is left behind: no temporary copy, no partial backup.
  for (const std::string& tree : {fixture / "many", home}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.ends_with(".vir") || name.ends_with(".part")) << entry.path();
    }
  }
}

TEST_F(Cli, CtrlCStopsTheScanAndPrintsWhatWasFound) { ExpectAStopOn(SIGINT, fixture, home.Path()); }

// The terminal of an ssh session that closes (SIGHUP) and a service manager's stop (SIGTERM)
// end the scan as Ctrl-C does.
TEST_F(Cli, SighupAndSigtermStopTheScanAsCtrlCDoes) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    TempFolder tree;
    TempFolder backups;
    ExpectAStopOn(signal, tree, backups.Path());
  }
}

// A stop asked for before the scan or the restore starts, even before the command line is
// read, ends the run as any stop does: nothing more is done, the counts are printed, and the
// status is 128 + the signal rather than death by it.
TEST_F(Cli, AStopAskedForBeforeTheScanStartsStillEndsWithTheCounts) {
  const auto before = Snapshot(fixture.Path());
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    const Outcome scan = pagescour::Run(
        {.arguments = {"-c", Code, site}, .home = home.Path(), .pendingSignal = signal});
    EXPECT_EQ(scan.status, 128 + signal);
    EXPECT_EQ(scan.OutLines(), Lines{"感染：0 清除：0 失败：0"});
    const Outcome restore = pagescour::Run({.arguments = {"--restore", "-c", Code, site},
                                            .home = home.Path(),
                                            .pendingSignal = signal});
    EXPECT_EQ(restore.status, 128 + signal);
    EXPECT_EQ(restore.OutLines(), Lines{"恢复：0 失败：0"});
  }
  EXPECT_EQ(Snapshot(fixture.Path()), before);
}

}  // namespace
}  // namespace pagescour
