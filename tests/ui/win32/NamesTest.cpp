// Names in every script on the Win32 window, whatever the ANSI code page (936 in these runs):
// the list and the status bar show them as they are, and a typed code is searched in the
// bytes the system's pages are written in.
#include <gtest/gtest.h>

#include "tests/engine/win32/Win32Fixture.h"
#include "tests/ui/win32/WindowDriver.h"
#include "ui/ShownPath.h"

namespace pagescour::ui::testing {
namespace {

using pagescour::testing::TempFolder;

// Japanese, Korean and an emoji lie outside code page 936; Chinese lies inside it. A real scan
// through the engine's workers, so each name comes from the system's listing to the row.
TEST(Win32WindowNames, PagesInEveryScriptListedAsTheirNames) {
  const std::string code = "<script src=http://bad.example.org/x.js></script>";
  const std::vector<std::string> names = {"ページ.htm", "페이지.htm", "\xF0\x9F\x98\x80.htm",
                                          "首页.htm"};
  TempFolder site;
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    ASSERT_TRUE(pagescour::testing::WriteLongFile(site / name, "<p>" + code + "</p>")) << name;
    expected.push_back(site / name + "|清除成功");
  }
  std::sort(expected.begin(), expected.end());

  Win32Window window;
  MainWindow& form = *window.form;
  form.SetWorkerFactory(EngineWorkers());
  Win32Window::Type(Win32Window::Of(form.CodeBox), code);
  window.Dialogs().AnswerFolder(site.Path());
  Win32Window::Click(Win32Window::Of(form.FolderButton));
  ASSERT_TRUE(window.WaitForIdle());

  EXPECT_EQ(window.SortedRows(), expected);
  for (const std::string& name : names) {
    EXPECT_EQ(pagescour::testing::ReadLongFile(site / name), "<p></p>") << name;
  }
  // The status bar and its hint take the same texts.
  const std::string scanning = site / names[2];
  form.ShowScanning(scanning);
  ASSERT_TRUE(PumpUntil([&] { return window.Hint() == "正在扫描：" + scanning; }));
  EXPECT_TRUE(window.PanelText(0).ends_with("\xF0\x9F\x98\x80.htm")) << window.PanelText(0);
}

// Whatever cannot be drawn as a character keeps its bytes as escapes, so a row still names one
// file; the backslash is the separator and stays one.
TEST(Win32WindowNames, ShownPathEscapesOnlyWhatIsNoCharacter) {
  struct Case {
    const char* path;
    const char* shown;
  };
  const Case cases[] = {
      {"C:\\site\\ページ\\페이지.htm", "C:\\site\\ページ\\페이지.htm"},
      {"D:\\\xF0\x9F\x98\x80\\首页.htm", "D:\\\xF0\x9F\x98\x80\\首页.htm"},
      // A lone surrogate of a name, held as its three bytes.
      {"C:\\a\xED\xA0\x80.htm", "C:\\a\\xed\\xa0\\x80.htm"},
      {"C:\\tab\there", "C:\\tab\\x09here"},
      {"C:\\cut\xE3\x83", "C:\\cut\\xe3\\x83"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownPath(c.path), c.shown) << c.path;
}

// A code of the code page is searched in its bytes, as -c takes it: a Chinese code typed into
// the box cleans a page written in code page 936. A code that page cannot spell keeps its
// UTF-8 and cleans a UTF-8 page.
TEST(Win32WindowNames, TypedCodeSearchedInThePagesEncoding) {
  struct Case {
    const char* typed;
    std::string page;  // as written on disk, around the code
    std::string cleaned;
  };
  const Case cases[] = {
      {"<a href=x>广告</a>", "<p><a href=x>\xB9\xE3\xB8\xE6</a></p>", "<p></p>"},
      {"<a href=x>광고</a>", "<p><a href=x>광고</a></p>", "<p></p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempFolder site;
    ASSERT_TRUE(pagescour::testing::WriteLongFile(site / "a.htm", c.page));
    Win32Window window;
    MainWindow& form = *window.form;
    form.SetWorkerFactory(EngineWorkers());
    Win32Window::Type(Win32Window::Of(form.CodeBox), c.typed);
    EXPECT_EQ(form.CodeBox.Text(), c.typed);
    window.Dialogs().AnswerFolder(site.Path());
    Win32Window::Click(Win32Window::Of(form.FolderButton));
    ASSERT_TRUE(window.WaitForIdle());
    EXPECT_EQ(pagescour::testing::ReadLongFile(site / "a.htm"), c.cleaned);
  }
}

}  // namespace
}  // namespace pagescour::ui::testing
