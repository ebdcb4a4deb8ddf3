// pagescour-cli tells on stderr what it could not do, one line per event, and its exit status
// says whether the scan was complete; a run treats each file once whatever folders it is
// given; HOME's spelling never lets it into its own backups.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/CliRun.h"
#include "tests/support/Fixture.h"

namespace pagescour {
namespace {

using testing::CliResult;
using testing::CliSetting;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

const std::string Code = "<script src=http://bad.example/x.js></script>";
const std::string Infected = "<html>" + Code + "</html>";
const std::string Cleaned = "<html></html>";
constexpr uid_t Nobody = 65534;

// The system's reason in the C locale, as the program gives it under LC_ALL=C.UTF-8.
std::string English(int error) { return std::strerror(error); }

class CliNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nobody must be able to reach the tree.
    ::chmod(tree.Path().c_str(), 0755);
  }
  CliResult Scan(const std::vector<std::string>& arguments, CliSetting setting = {}) {
    setting.environment.push_back("LC_ALL=C.UTF-8");
    return testing::RunCli(arguments, home.Path(), output.Path(), std::nullopt, setting);
  }
  // The scan run as nobody, who is refused what root is not; nullopt where that cannot be.
  std::optional<CliResult> ScanAsNobody(const std::vector<std::string>& arguments) {
    const CliResult result = Scan(arguments, CliSetting{.user = Nobody});
    if (result.status == 126) return std::nullopt;
    return result;
  }
  // A folder, a page in it, owned by nobody so that nobody may repair it.
  void NobodysPage(const std::string& relative) {
    WriteFile(tree / relative, Infected);
    std::filesystem::path path = tree / relative;
    for (; path != tree.Path(); path = path.parent_path()) {
      ::chown(path.c_str(), Nobody, Nobody);
    }
  }

  TempFolder tree, home, output;
};

TEST_F(CliNotices, WhatCouldNotBeReadIsToldOnStderrAndTheScanEndsWithStatusOne) {
  // The chosen folder cannot be listed.
  WriteFile(tree / "locked/a.htm", Infected);
  ::chmod((tree / "locked").c_str(), 0700);
  // A subfolder cannot be entered, a page cannot be read; the rest of the site is cleaned.
  NobodysPage("site/ok/a.htm");
  WriteFile(tree / "site/closed/c.htm", Infected);
  ::chmod((tree / "site/closed").c_str(), 0700);
  NobodysPage("pages/ok.htm");
  WriteFile(tree / "pages/secret.php", Infected);
  ::chmod((tree / "pages/secret.php").c_str(), 0600);

  const std::optional<CliResult> locked = ScanAsNobody({"-q", "-c", Code, tree / "locked"});
  if (!locked) GTEST_SKIP() << "cannot run the scanner as nobody here";
  EXPECT_EQ(locked->status, 1);
  EXPECT_EQ(locked->out, "感染：0 清除：0 失败：0\n");
  EXPECT_EQ(locked->err,
            "pagescour-cli: 无法读取文件夹：" + tree / "locked" + "：" + English(EACCES) + "\n");

  const std::optional<CliResult> site = ScanAsNobody({"-q", "-c", Code, tree / "site"});
  EXPECT_EQ(site->status, 1);
  EXPECT_EQ(site->out, tree / "site/ok/a.htm" + "\t清除成功\n感染：1 清除：1 失败：0\n");
  EXPECT_EQ(site->err, "pagescour-cli: 无法进入子文件夹：" + tree / "site/closed" + "：" +
                           English(EACCES) + "\n");
  EXPECT_EQ(ReadFile(tree / "site/ok/a.htm"), Cleaned);

  const std::optional<CliResult> pages = ScanAsNobody({"-c", Code, tree / "pages"});
  EXPECT_EQ(pages->status, 1);
  EXPECT_EQ(pages->out, tree / "pages/ok.htm" + "\t清除成功\n感染：1 清除：1 失败：0\n");
  EXPECT_EQ(pages->err, "pagescour-cli: 无法读取网页（可能仍被感染）：" +
                            tree / "pages/secret.php" + "：" + English(EACCES) + "\n");
  EXPECT_EQ(ReadFile(tree / "pages/secret.php"), Infected);
}

TEST_F(CliNotices, AFailedRepairGivesItsReason) {
  // Nobody may read the page but not write in its folder.
  WriteFile(tree / "ro/a.htm", Infected);
  const std::optional<CliResult> result = ScanAsNobody({"-q", "-c", Code, tree / "ro"});
  if (!result) GTEST_SKIP() << "cannot run the scanner as nobody here";
  EXPECT_EQ(result->status, 1);
  EXPECT_EQ(result->out, tree / "ro/a.htm" + "\t清除失败\n感染：1 清除：0 失败：1\n");
  EXPECT_EQ(result->err,
            "pagescour-cli: 清除失败：" + tree / "ro/a.htm" + "：" + English(EACCES) + "\n");
}

// A page that a writer holds open is left alone: its JSON record gives the reason that the
// stderr line gives, not a guess.
TEST_F(CliNotices, ARecordGivesTheSameReasonAsItsNotice) {
  WriteFile(tree / "busy.htm", Infected);
  const int writer = ::open((tree / "busy.htm").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const CliResult result = Scan({"-q", "--json", "-c", Code, tree.Path()});
  ::close(writer);
  EXPECT_EQ(result.status, 1);
  const std::string reason = "网页正被其他程序打开写入";
  EXPECT_EQ(result.err, "pagescour-cli: 清除失败：" + tree / "busy.htm" + "：" + reason + "\n");
  EXPECT_NE(result.out.find("\"outcome\": \"failed\""), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"error\": \"" + reason + "\""), std::string::npos) << result.out;
  EXPECT_EQ(ReadFile(tree / "busy.htm"), Infected);
}

TEST_F(CliNotices, ABackupThatCannotBeMadeIsToldAndThePageIsCleanedAllTheSame) {
  WriteFile(tree / "a.htm", Infected);
  WriteFile(tree / "home-file", "");
  const CliResult result =
      testing::RunCli({"-q", "-b", "-c", Code, tree.Path()}, tree / "home-file", output.Path(),
                      std::nullopt, CliSetting{.environment = {"LC_ALL=C.UTF-8"}});
  EXPECT_EQ(result.status, 0);
  // The counts say how many pages were cleaned without the backup asked for.
  EXPECT_EQ(result.out, tree / "a.htm" + "\t清除成功\n感染：1 清除：1 失败：0 未备份：1\n");
  EXPECT_EQ(result.err, "pagescour-cli: 无法备份（照常清除）：" + tree / "a.htm" + "：" +
                            English(ENOTDIR) + "\n");
  EXPECT_EQ(ReadFile(tree / "a.htm"), Cleaned);
}

TEST_F(CliNotices, APseudoFileSystemGivenAsTheFolderIsNotScannedAndSaysSo) {
  struct stat self {};
  if (::stat("/proc/self", &self) != 0) GTEST_SKIP() << "no /proc";
  const CliResult result = Scan({"-c", Code, "/proc"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "感染：0 清除：0 失败：0\n");
  EXPECT_EQ(result.err,
            "pagescour-cli: 未扫描文件夹：/proc：这是内核生成的伪文件系统（proc、sysfs 等），"
            "其中没有网页文件\n");
}

// Also: the path is escaped as the records escape it, and -q does not silence the line.
TEST_F(CliNotices, APageWithOtherHardLinksIsCleanedAndTheOtherNamesAreTold) {
  const std::string page = tree / "a\nb.htm";
  WriteFile(page, Infected);
  ASSERT_EQ(::link(page.c_str(), (tree / "other.txt").c_str()), 0);
  const CliResult result = Scan({"-q", "-c", Code, tree.Path()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, tree / "a\\nb.htm" + "\t清除成功\n感染：1 清除：1 失败：0\n");
  EXPECT_EQ(result.err, "pagescour-cli: 只清除了这一个名字：" + tree / "a\\nb.htm" +
                            "：网页还有其他硬链接，它们仍指向未清除的内容\n");
  EXPECT_EQ(ReadFile(page), Cleaned);
  EXPECT_EQ(ReadFile(tree / "other.txt"), Infected);
}

TEST_F(CliNotices, TheSystemsReasonIsInTheUsersLanguage) {
  // What libc says under zh_CN.UTF-8, if that locale and libc's Chinese messages are here.
  const locale_t chinese = ::newlocale(LC_ALL_MASK, "zh_CN.UTF-8", nullptr);
  const std::string reason = chinese ? ::strerror_l(ENOTDIR, chinese) : "";
  if (chinese) ::freelocale(chinese);
  if (reason.empty() || reason == English(ENOTDIR)) {
    GTEST_SKIP() << "no zh_CN.UTF-8 locale or no Chinese libc messages here: "
                    "scripts/install-deps test generates the one and installs the other";
  }
  WriteFile(tree / "a.htm", Infected);
  WriteFile(tree / "home-file", "");
  const CliResult result =
      testing::RunCli({"-b", "-c", Code, tree.Path()}, tree / "home-file", output.Path(),
                      std::nullopt, CliSetting{.environment = {"LC_ALL=", "LANG=zh_CN.UTF-8"}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "pagescour-cli: 无法备份（照常清除）：" + tree / "a.htm" + "：" + reason + "\n");
  EXPECT_EQ(reason, "不是目录");
}

// One run treats each file once: a folder given again, a folder and one inside it in either
// order, another spelling of a folder, a link to it.
TEST_F(CliNotices, OverlappingFoldersTreatEachFileOnceInTheOrderOfFirstCoverage) {
  const std::string thrice = "one " + Code + " two " + Code + " three " + Code;
  const std::string once = "one  two " + Code + " three " + Code;
  const std::string ov = tree / "ov";
  WriteFile(ov + "/sub/b.js", thrice);
  const CliResult repeated = Scan({"-q", "-b", "-c", Code, ov, ov + "/sub", ov});
  EXPECT_EQ(repeated.status, 0);
  EXPECT_EQ(repeated.out, ov + "/sub/b.js\t清除成功\n感染：1 清除：1 失败：0\n");
  EXPECT_EQ(ReadFile(ov + "/sub/b.js"), once);
  EXPECT_EQ(ReadFile(home / ("!pagescour" + ov + "/sub/b.js.rename")), thrice);

  WriteFile(ov + "/a.htm", Infected);
  WriteFile(ov + "/sub/b.js", thrice);
  ASSERT_EQ(::symlink("ov", (tree / "link").c_str()), 0);
  const CliResult reordered =
      Scan({"-q", "-c", Code, ov + "/sub", ov, "./ov/", "link", ov + "//sub/"},
           CliSetting{.workingFolder = tree.Path()});
  EXPECT_EQ(reordered.status, 0);
  EXPECT_EQ(reordered.out,
            ov + "/sub/b.js\t清除成功\n" + ov + "/a.htm\t清除成功\n" + "感染：2 清除：2 失败：0\n");
  EXPECT_EQ(ReadFile(ov + "/sub/b.js"), once);
}

// HOME="/x//" or "//x" names the same folder as "/x": its backup tree is never walked.
TEST_F(CliNotices, HomeSpelledWithExtraSlashesStillKeepsTheBackupTreeOutOfTheScan) {
  WriteFile(tree / "site/a.htm", Infected);
  WriteFile(tree / "!pagescour/planted/b.htm", Infected);
  for (const std::string& spelling : {tree.Path() + "//", "/" + tree.Path(), tree / "./"}) {
    WriteFile(tree / "site/a.htm", Infected);
    const CliResult result =
        testing::RunCli({"-q", "-b", "-c", Code, tree.Path()}, spelling, output.Path());
    EXPECT_EQ(result.status, 0) << spelling;
    EXPECT_EQ(result.out, tree / "site/a.htm" + "\t清除成功\n感染：1 清除：1 失败：0\n")
        << spelling;
    EXPECT_EQ(ReadFile(tree / "!pagescour/planted/b.htm"), Infected) << spelling;
    EXPECT_EQ(ReadFile(tree / ("!pagescour" + tree.Path() + "/site/a.htm.rename")), Infected)
        << spelling;
  }
}

TEST_F(CliNotices, HelpTellsEveryExitStatus) {
  const CliResult result = Scan({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(
      result.out.find("退出状态：0 所有文件都无感染或已清除；1 有清除失败，或有文件夹、网页无法\n"
                      "读取（扫描不完整），或结果无法写出；2 用法错误"),
      std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("129、130、143 被 SIGHUP、SIGINT（Ctrl-C）、SIGTERM 停止"),
            std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace pagescour
