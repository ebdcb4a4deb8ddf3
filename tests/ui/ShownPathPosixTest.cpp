// Paths as the window shows them on Linux: bytes that are not UTF-8 text, control bytes and
// the backslash escaped, so that every row names one file unambiguously.
#include <gtest/gtest.h>

#include "tests/ui/support/HeadlessWindow.h"
#include "tests/ui/support/Treated.h"
#include "ui/ShownPath.h"

namespace pagescour::ui::testing {
namespace {

TEST(ShownPath, EscapesWhatUtf8CannotShowAndNothingElse) {
  struct Case {
    const char* name;
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "/srv/www/a.htm", "/srv/www/a.htm"},
      {"chinese_utf8", "/srv/主页/首页.htm", "/srv/主页/首页.htm"},
      {"four_byte_utf8", "/a/\xf0\x9f\x98\x80.htm", "/a/\xf0\x9f\x98\x80.htm"},
      // GBK for 首页: its last two bytes happen to be UTF-8 for U+04B3, shown as such.
      {"gbk_name", "/tmp/site/\xca\xd7\xd2\xb3.htm", "/tmp/site/\\xca\\xd7\u04b3.htm"},
      {"backslash_in_name", "/a\\b.htm", "/a\\\\b.htm"},
      {"text_that_reads_as_an_escape", "/a\\xca.htm", "/a\\\\xca.htm"},
      {"controls", "/a\tb\nc\rd\x01\x7f", "/a\\tb\\nc\\rd\\x01\\x7f"},
      {"overlong", "/\xc0\xaf", "/\\xc0\\xaf"},
      {"surrogate", "/\xed\xa0\x80", "/\\xed\\xa0\\x80"},
      {"beyond_unicode", "/\xf4\x90\x80\x80", "/\\xf4\\x90\\x80\\x80"},
      {"cut_at_the_end", "/\xe4\xb8", "/\\xe4\\xb8"},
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

// A name that is not UTF-8 is shown with its bytes escaped, in its row, panel 0 and the hint.
TEST(MainWindowProgress, NamesThatAreNotTextShowEscaped) {
  HeadlessWindow window;
  MainWindow& form = *window.form;
  const std::string gbk = "/tmp/site/\xca\xd7\xd2\xb3.htm";
  form.ShowScanning(gbk);
  testing::ReportTreated(form, gbk, true, 1, 1, 0);
  window.app.ProcessPostedCalls();
  ASSERT_EQ(form.ResultList.Rows().size(), 1u);
  EXPECT_EQ(form.ResultList.Rows()[0].caption, "/tmp/site/\\xca\\xd7\u04b3.htm");
  EXPECT_EQ(form.StatusLine.Panel(0).text, "正在扫描：/tmp/site/\\xca\\xd7\u04b3.htm");
  EXPECT_EQ(form.StatusLine.Hint(), "正在扫描：/tmp/site/\\xca\\xd7\u04b3.htm");
}

}  // namespace
}  // namespace pagescour::ui::testing
