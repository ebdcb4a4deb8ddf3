// A code pasted as a block of lines: kept whole, asked about once, searched in both line-break
// conventions and in both encodings a Chinese site's pages come in. Real scans, headless.
#include <gtest/gtest.h>

#include "tests/support/Fixture.h"
#include "tests/ui/support/HeadlessWindow.h"
#include "ui/TypedCode.h"

namespace pagescour::ui::testing {
namespace {

using pagescour::testing::ReadFile;

const std::string Opening = "<script type=\"text/javascript\">";
const std::string Block = Opening + "\nvar u='http://bad.example.org/x';\ndocument.write(u);\n";
const std::string Closing = "</script>";

class MultiLineCode : public ::testing::Test {
 protected:
  MultiLineCode() { window_.form->SetWorkerFactory(EngineWorkers()); }

  bool ScanFolder() {
    window_.Dialogs().AnswerFolder(site_.String());
    window_.form->FolderButton.Click();
    return window_.app.RunUntil([this] {
      return !window_.form->WorkerPending() && window_.form->FullDiskButton.Caption() == "全盘扫描";
    });
  }
  std::size_t QuestionsAsked() {
    std::size_t asked = 0;
    for (const auto& shown : window_.app.Script().History()) {
      asked += shown.kind == headless::ScriptedDialogs::Shown::Kind::Question ? 1 : 0;
    }
    return asked;
  }

  HeadlessWindow window_;
  TemporaryFolder site_;
};

// The box's text is the whole block; a page holding only the block's first line, a legitimate
// tag, is left alone; the block itself goes, whatever line breaks the page uses.
TEST_F(MultiLineCode, TheWholeBlockIsSearchedInBothLineBreakConventions) {
  const std::string legitimate = Opening + "init();" + Closing;
  auto crlf = [](std::string text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
      text.insert(at, 1, '\r');
    }
    return text;
  };
  const std::string valid = site_.Write("valid.htm", "<p>" + legitimate + "</p>");
  const std::string unix = site_.Write("unix.htm", "<p>" + Block + Closing + "</p>");
  const std::string windows = site_.Write("windows.htm", crlf("<p>" + Block + Closing + "</p>"));
  window_.form->CodeBox.SetText(Block);
  window_.Dialogs().AnswerQuestion(Answer::Ok);
  ASSERT_TRUE(ScanFolder());

  EXPECT_EQ(window_.form->CodeBox.Text(), Block);
  EXPECT_EQ(window_.form->CodeBox.Hint(), Block) << "the tooltip shows every line";
  EXPECT_EQ(ReadFile(valid), "<p>" + legitimate + "</p>");
  EXPECT_EQ(ReadFile(unix), "<p>" + Closing + "</p>");
  EXPECT_EQ(ReadFile(windows), "<p>" + Closing + "</p>");
  EXPECT_EQ(window_.form->StatusLine.Panel(1).text, "感染：2 清除：2 失败：0");

  const auto& history = window_.app.Script().History();
  ASSERT_FALSE(history.empty());
  EXPECT_NE(history.front().text.find("1  " + Opening + "\n2  var u="), std::string::npos)
      << history.front().text;
}

// The question comes before the first scan of a block and stops it on Cancel; once agreed to,
// the same block scans without asking again.
TEST_F(MultiLineCode, AskedBeforeTheFirstScanOfABlockOnly) {
  const std::string page = site_.Write("a.htm", Block);
  window_.form->CodeBox.SetText(Block);
  window_.Dialogs().AnswerQuestion(Answer::Cancel);
  window_.form->FolderButton.Click();
  EXPECT_FALSE(window_.form->WorkerPending());
  EXPECT_EQ(ReadFile(page), Block);
  EXPECT_EQ(QuestionsAsked(), 1u);

  window_.Dialogs().AnswerQuestion(Answer::Ok);
  ASSERT_TRUE(ScanFolder());
  EXPECT_EQ(ReadFile(page), "");
  site_.Write("a.htm", Block);
  ASSERT_TRUE(ScanFolder());
  EXPECT_EQ(ReadFile(page), "");
  EXPECT_EQ(QuestionsAsked(), 2u);
  EXPECT_EQ(window_.app.Script().Unexpected(), 0u);
}

// A Chinese spam link typed once cleans the pages that hold it in UTF-8 and in GBK alike.
TEST_F(MultiLineCode, AChineseCodeIsFoundInUtf8AndGbkPages) {
  const std::string code = "<a href=http://bad.example.org>\xe5\x85\x8d\xe8\xb4\xb9</a>";  // 免费
  const std::string gbk = "<a href=http://bad.example.org>\xc3\xe2\xb7\xd1</a>";
  const std::string utf8Page = site_.Write("utf8.htm", "<p>" + code + "</p>");
  const std::string gbkPage = site_.Write("gbk.htm", "<p>" + gbk + "</p>");
  window_.form->CodeBox.SetText(code);
  ASSERT_TRUE(ScanFolder());
  EXPECT_EQ(ReadFile(utf8Page), "<p></p>");
  EXPECT_EQ(ReadFile(gbkPage), "<p></p>");
  EXPECT_EQ(QuestionsAsked(), 0u) << "one line asks nothing";
}

TEST(TypedCode, EachEncodingWithEachLineBreakConventionOnce) {
  EXPECT_EQ(CodesFromTyped("<x>"), std::vector<std::string>{"<x>"});
  EXPECT_EQ(CodesFromTyped("a\nb"), (std::vector<std::string>{"a\nb", "a\r\nb"}));
  EXPECT_EQ(CodesFromTyped("a\r\nb"), (std::vector<std::string>{"a\r\nb", "a\nb"}));
  EXPECT_EQ(CodesFromTyped("\xe5\x85\x8d\n").size(), 4u);
}

}  // namespace
}  // namespace pagescour::ui::testing
