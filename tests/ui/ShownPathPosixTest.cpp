// Paths as the window shows them on Linux: bytes that are not UTF-8 text, control bytes and
// the backslash escaped, so that every row names one file unambiguously.
#include <gtest/gtest.h>

#include "tests/ui/support/HeadlessWindow.h"
#include "tests/ui/support/Treated.h"
#include "ui/ShownPath.h"

namespace pagescour::ui::testing {
namespace {

TEST(ShownPath, DecodesWholeGb18030PathsAndEscapesWhatNeitherEncodingShows) {
  struct Case {
    const char* name;
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "/srv/www/a.htm", "/srv/www/a.htm"},
      {"chinese_utf8", "/srv/主页/首页.htm", "/srv/主页/首页.htm"},
      {"four_byte_utf8", "/a/\xf0\x9f\x98\x80.htm", "/a/\xf0\x9f\x98\x80.htm"},
      // GBK for 新闻/首页: the whole path is GB18030, shown decoded with the mark, although
      // the last two bytes alone happen to be UTF-8 for U+04B3.
      {"gbk_names", "/tmp/\xd0\xc2\xce\xc5/\xca\xd7\xd2\xb3.htm", "/tmp/新闻/首页.htm [GB18030]"},
      {"gbk_with_controls", "/a\tb/\xca\xd7\\x", "/a\\tb/首\\\\x [GB18030]"},
      {"utf8_that_ends_like_the_mark", "/a [GB18030]", "/a \\x5bGB18030]"},
      {"backslash_in_name", "/a\\b.htm", "/a\\\\b.htm"},
      {"text_that_reads_as_an_escape", "/a\\xca.htm", "/a\\\\xca.htm"},
      {"controls", "/a\tb\nc\rd\x01\x7f", "/a\\tb\\nc\\rd\\x01\\x7f"},
      // Neither UTF-8 nor GB18030 (0xff starts nothing in either): every byte outside ASCII
      // is escaped, also the two that would be UTF-8 on their own.
      {"neither", "/\xca\xd7\xd2\xb3\xff.htm", "/\\xca\\xd7\\xd2\\xb3\\xff.htm"},
      // Bytes that UTF-8 refuses but that are whole GB18030 characters are read as those.
      {"overlong", "/\xc0\xaf", "/蜡 [GB18030]"},
      {"cut_at_the_end", "/\xe4\xb8", "/涓 [GB18030]"},
      {"surrogate", "/\xed\xa0\x80", "/\\xed\\xa0\\x80"},
      {"beyond_unicode", "/\xf4\x90\x80\x80", "/\\xf4\\x90\\x80\\x80"},
      {"lead_before_ascii", "/\xe4/x", "/\\xe4/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownPath(c.path), c.shown);
    EXPECT_EQ(PathFromShown(c.shown), c.path) << "read back to its bytes";
  }
}

TEST(PathFromShown, TakesEitherHexCaseAndRefusesABackslashThatStartsNoEscape) {
  EXPECT_EQ(PathFromShown("/a/\\xCA\\xd7"), "/a/\xca\xd7");
  for (const char* broken : {"/a\\", "/a\\q", "/a\\x4", "/a\\xg0"}) {
    EXPECT_EQ(PathFromShown(broken), std::nullopt) << broken;
  }
}

// A name in GBK is shown decoded, marked, in its row, panel 0 and the hint.
TEST(MainWindowProgress, GbkNamesShowDecoded) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  const std::string gbk = "/tmp/\xd0\xc2\xce\xc5/\xca\xd7\xd2\xb3.htm";
  form.ShowScanning(gbk);
  testing::ReportTreated(form, gbk, true, 1, 1, 0);
  window.app.ProcessPostedCalls();
  ASSERT_EQ(form.ResultList.Rows().size(), 1u);
  EXPECT_EQ(form.ResultList.Rows()[0].caption, "/tmp/新闻/首页.htm [GB18030]");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "正在扫描：/tmp/新闻/首页.htm [GB18030]");
  EXPECT_EQ(form.StatusLine.Hint(), "正在扫描：/tmp/新闻/首页.htm [GB18030]");
}

}  // namespace
}  // namespace pagescour::ui::testing
